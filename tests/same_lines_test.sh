#!/usr/bin/env bash
# One thread or many: `deploycore publish -d -j 1` and `publish -d` (one
# thread per core) print the same lines in the same order, end with the same
# exit code and summary figures, and leave the same destination, on a tree of
# many files with failures in it (names holding a backslash, a folder where a
# file goes, a file where a folder goes, stale files to delete).
#
#   same_lines_test.sh COMMAND [FILES]
#
# FILES is the number of files of the tree (20000 unless told); bench/ runs
# it with 100000.
set -uo pipefail
# shellcheck source=tests/tree_state.sh
source "$(dirname "${BASH_SOURCE[0]}")/tree_state.sh"

command=$1
files=${2:-20000}
work="$(mktemp -d "${TMPDIR:-/tmp}/deploycore-same-lines.XXXXXX")"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
project="$work/project"
published="$project/.deploy/default/site"

fail() {
  echo "FAIL: $*"
  exit 1
}

# The project: folders of 50 files, three levels deep.
mkdir -p "$project/app"
touch "$project/Project.proj"
cat >"$project/project.deploy" <<'XML'
<Deploy><Platform name="site"><Target name="app" deploy="all-files"/></Platform></Deploy>
XML
(
  cd "$project/app" || exit 1
  for ((folder = 0; folder * 50 < files; ++folder)); do
    dir="d$((folder / 100))/e$((folder / 10 % 10))/f$((folder % 10))"
    mkdir -p "$dir"
    for ((n = folder * 50; n < (folder + 1) * 50 && n < files; ++n)); do
      printf 'file %d\n' "$n" >"$dir/file$n.txt"
    done
  done
  # Names the core skips with a line of their own.
  touch 'd0/e0/f1/back\slash.txt' 'd0/e1/f0/an\other.txt'
) || fail "could not make the tree"

# The destination before each run: a first publish, then faults in it.
"$command" -q publish "$project/Project.proj" >/dev/null 2>&1
[ -d "$published/app" ] || fail "the first publish made no destination"
rm "$published/app/d0/e0/f0/file3.txt" && mkdir -p "$published/app/d0/e0/f0/file3.txt/inside" # a folder where a file goes
rm -rf "$published/app/d0/e2/f3" && echo x >"$published/app/d0/e2/f3" # a file where a folder goes
mkdir -p "$published/app/stale/deep" && echo s >"$published/app/stale/deep/s.txt"
for ((n = 0; n < files; n += 97)); do
  folder=$((n / 50))
  echo "changed" >>"$project/app/d$((folder / 100))/e$((folder / 10 % 10))/f$((folder % 10))/file$n.txt"
done
cp -a "$project/.deploy" "$work/before"

# Runs one publish with the arguments on a fresh copy of the prepared
# destination; keeps its lines (the summary without its time and rate),
# exit code and resulting tree under `name`.
publish_as() {
  local name=$1
  shift
  rm -rf "$project/.deploy" && cp -a "$work/before" "$project/.deploy"
  "$command" -d publish "$@" "$project/Project.proj" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  sed -i 's/; [^;]* copied in .*$//' "$work/$name.out"
  state_of "$project/.deploy" all >"$work/$name.tree"
}

publish_as one -j 1
publish_as many

[ "$(cat "$work/one.status")" = 3 ] || fail "exit code $(cat "$work/one.status"), expected 3 (failures)"
grep -q ' 0 failed' "$work/one.out" && fail "the faults made no failure"
grep -q 'back\\slash.txt' "$work/one.out" || fail "no line for the name holding a backslash"
[ "$(wc -l <"$work/one.out")" -gt "$files" ] || fail "fewer lines than files: $(wc -l <"$work/one.out")"
for part in status out err tree; do
  difference="$(diff "$work/one.$part" "$work/many.$part")" ||
    fail "one thread and many differ in $part (< -j 1, > default): $(head -20 <<<"$difference")"
done
echo "same lines, results and trees: $(wc -l <"$work/one.out") lines, $files files"
