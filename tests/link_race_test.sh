#!/usr/bin/env bash
# Links raced in: while a publish runs, another program keeps replacing
# folders of the destination and of the sources by links to an outside
# folder (and putting them back). Nothing in the outside folder may be
# written, made or deleted (names, kinds, sizes and last-write times stay),
# nothing of it may be published, and once the racing stops the next
# publish converges to the project's files.
#
#   link_race_test.sh COMMAND [--runner PROGRAM] [--rounds N] [--seed S] [--keep]
#
# Bounded by the count of rounds; each round's publish runs to its end. With
# --runner the command runs through PROGRAM (the Windows command under Wine):
# the project's files then get last-write times of whole seconds, which
# Windows keeps as they are (it keeps times to 100 ns).
set -uo pipefail
# shellcheck source=tests/tree_state.sh
source "$(dirname "${BASH_SOURCE[0]}")/tree_state.sh"

usage() {
  echo "usage: $0 COMMAND [--runner PROGRAM] [--rounds N] [--seed S] [--keep]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
command=$1
shift
rounds=12
seed=$(((RANDOM << 15) | RANDOM))
keep=0
runner=
while [ $# -gt 0 ]; do
  case "$1" in
    --runner) runner=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done
RANDOM=$seed

work="$(mktemp -d "${TMPDIR:-/tmp}/deploycore-links.XXXXXX")"
racer=
cleanup() {
  [ -n "$racer" ] && kill "$racer" 2>/dev/null
  wait 2>/dev/null
  [ "$keep" -eq 1 ] || rm -rf "$work"
}
trap cleanup EXIT
project="$work/project"
source_tree="$project/app"
published="$project/.deploy/default/site/app"
outside="$work/outside"

fail() {
  echo "FAIL (link race, seed $seed, round ${round:-0}): $*"
  echo "replay: $0 $command --rounds $rounds --seed $seed --keep"
  [ "$keep" -eq 1 ] && echo "kept: $work"
  exit 1
}

mkdir -p "$source_tree"
touch "$project/Project.proj"
echo top >"$source_tree/top.txt"
cat >"$project/project.deploy" <<'XML'
<Deploy><Platform name="site"><Target name="app" deploy="all"
  include="app/**"/></Platform></Deploy>
XML

# The same names in the outside folder as in every folder of the project,
# so that any write or delete through a link meets a file there.
folders=12
per_folder=40
for ((folder = 0; folder < folders; folder++)); do
  mkdir -p "$source_tree/d$folder/sub" "$outside/sub"
  for ((file = 0; file < per_folder; file++)); do
    echo "d$folder f$file" >"$source_tree/d$folder/f$file.txt"
    echo "d$folder sub f$file" >"$source_tree/d$folder/sub/f$file.txt"
  done
done
for ((file = 0; file < per_folder; file++)); do
  echo "outside $file" >"$outside/f$file.txt"
  echo "outside sub $file" >"$outside/sub/f$file.txt"
  echo "outside stale $file" >"$outside/stale$file.txt"
done
touch -d '2001-01-01 00:00:00' "$outside" "$outside/sub" "$outside"/* "$outside"/sub/*
outside_before="$(cd "$work" && find outside -printf '%y %s %T@ %P\n' | LC_ALL=C sort)"

run_publish() {
  ${runner:+"$runner"} "$command" -q publish "$project/Project.proj" >"$work/out" 2>"$work/err"
}

# Under a runner, times of whole seconds for the project's files written
# since the last call.
whole_since=0
whole_seconds() {
  [ -n "$runner" ] || return 0
  local now
  now=$(date +%s)
  find "$source_tree" -type f -newermt "@$whole_since" -exec touch -d "@$now" {} +
  whole_since=$now
}
whole_seconds

run_publish || fail "the first publish failed: $(cat "$work/out" "$work/err")"
expect_equal_trees "$source_tree" "$published" files "the project"

# Swaps folders of the destination and of the sources for links to the
# outside folder and back, as fast as it can, until killed. Each swap is put
# back before the next, so the racer leaves the trees as it found them when
# it is stopped between two swaps (see stop_racer).
race() {
  local targets=() target i
  for ((i = 0; i < folders; i++)); do
    targets+=("$published/d$i" "$published/d$i/sub" "$source_tree/d$i" "$source_tree/d$i/sub")
  done
  trap 'exit 0' TERM
  while :; do
    target=${targets[$((RANDOM % ${#targets[@]}))]}
    if [ -d "$target" ] && [ ! -L "$target" ] && mv "$target" "$target.away" 2>/dev/null; then
      # -T: never a link inside a folder the publish made there meanwhile.
      ln -sT "$outside" "$target" 2>/dev/null && rm -f "$target"
      mv -T "$target.away" "$target" 2>/dev/null
    fi
  done
}

stop_racer() {
  kill "$racer" 2>/dev/null
  wait "$racer" 2>/dev/null
  racer=
  # A swap the signal cut short: put the folder back.
  local away
  while IFS= read -r away; do
    [ -L "${away%.away}" ] && rm -f "${away%.away}"
    [ -e "${away%.away}" ] || mv "$away" "${away%.away}"
  done < <(find "$project" -name '*.away')
}

for ((round = 1; round <= rounds; round++)); do
  # Work for every phase: stale files to delete, changed files to copy.
  for ((i = 0; i < 20; i++)); do
    folder=$((RANDOM % folders))
    [ -d "$published/d$folder" ] && echo stale >"$published/d$folder/stale$((RANDOM % per_folder)).txt"
    [ -d "$published/d$folder/sub" ] && echo stale >"$published/d$folder/sub/stale$i.txt"
    echo "round $round" >"$source_tree/d$((RANDOM % folders))/f$((RANDOM % per_folder)).txt"
    echo "round $round" >"$source_tree/d$((RANDOM % folders))/sub/f$((RANDOM % per_folder)).txt"
  done
  whole_seconds
  ((round % 4 == 0)) && rm -rf "$published"
  race &
  racer=$!
  run_publish
  status=$?
  stop_racer
  case $status in
    0 | 1 | 3) ;;
    *) fail "the publish ended with $status: $(head -20 "$work/out" "$work/err")" ;;
  esac
  outside_now="$(cd "$work" && find outside -printf '%y %s %T@ %P\n' | LC_ALL=C sort)"
  [ "$outside_now" = "$outside_before" ] ||
    fail "the outside folder changed: $(diff <(echo "$outside_before") <(echo "$outside_now") | head -20)"
  theirs="$(grep -rl '^outside' "$project/.deploy" 2>/dev/null | head -5)"
  [ -z "$theirs" ] || fail "outside files were published: $theirs"
  links="$(find "$project/.deploy" -type l | head -5)"
  [ -z "$links" ] || fail "links were published: $links"
done

run_publish || fail "the publish after the race failed: $(cat "$work/out" "$work/err")"
expect_equal_trees "$source_tree" "$published" files "the project"
echo "link race: $rounds rounds, the outside folder unchanged (seed $seed)"
