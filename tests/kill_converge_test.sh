#!/usr/bin/env bash
# Kill and converge: a publish killed at any moment (SIGKILL, so nothing of
# the command runs after it) must leave a destination that the next,
# undisturbed run brings to exactly what a fresh publish into an empty folder
# gives: the same names, bytes and last-write times, and no temporary file.
#
#   kill_converge_test.sh COMMAND [--rounds N] [--files N] [--seed S] [--keep]
#
# Each round changes the project (rewrites small and large files, adds and
# deletes some, now and then empties the destination), starts a publish,
# kills it after a random delay, runs an undisturbed publish and compares the
# destination with the project's files. After the last round a fresh publish
# into an empty folder must equal the destination. The seed is printed; the
# same seed replays the same changes and delays (the moment a kill lands,
# and the random bytes of the large files, differ from run to run).
set -uo pipefail
# shellcheck source=tests/tree_state.sh
source "$(dirname "${BASH_SOURCE[0]}")/tree_state.sh"

usage() {
  echo "usage: $0 COMMAND [--rounds N] [--files N] [--seed S] [--keep]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
command=$1
shift
rounds=20
files=3000
seed=$(((RANDOM << 15) | RANDOM))
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done
RANDOM=$seed

work="$(mktemp -d "${TMPDIR:-/tmp}/deploycore-kill.XXXXXX")"
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$work"' EXIT; fi
project="$work/project"
source_tree="$project/app"
published="$project/.deploy/default/site/app"
fresh="$project/.deploy/fresh/site/app"

fail() {
  echo "FAIL (kill-converge, seed $seed, round ${round:-0}): $*"
  echo "replay: $0 $command --rounds $rounds --files $files --seed $seed --keep"
  [ "$keep" -eq 1 ] && echo "kept: $work"
  exit 1
}

# One target that publishes every file below app/ (no model file: the
# target's folder is app/ and its source files are all files below it).
mkdir -p "$source_tree"
touch "$project/Project.proj"
for configuration in "" ".fresh"; do
  cat >"$project/project$configuration.deploy" <<'XML'
<Deploy><Platform name="site"><Target name="app" deploy="all-files"/></Platform></Deploy>
XML
done

folders=30
per_folder=$((files / folders))
small_file() { echo "$1 $RANDOM $RANDOM"; }
large_file() { head -c "$(((3 + RANDOM % 6) * 1000000))" /dev/urandom; }

for ((folder = 0; folder < folders; folder++)); do
  mkdir -p "$source_tree/d$folder/sub"
  for ((file = 0; file < per_folder; file++)); do
    if ((file % 2 == 0)); then
      small_file "d$folder/f$file" >"$source_tree/d$folder/f$file.txt"
    else
      small_file "d$folder/sub/f$file" >"$source_tree/d$folder/sub/f$file.txt"
    fi
  done
done
large_files=4
for ((file = 0; file < large_files; file++)); do large_file >"$source_tree/large$file.bin"; done

run_publish() { "$command" -q publish "$project/Project.proj" "$@" >"$work/out" 2>"$work/err"; }

# Microseconds since `start`, a value of $EPOCHREALTIME.
microseconds_since() { echo $((${EPOCHREALTIME/./} - ${1/./})); }

start=$EPOCHREALTIME
run_publish || fail "the first publish failed: $(cat "$work/out" "$work/err")"
full_run_us=$(microseconds_since "$start")
expect_equal_trees "$source_tree" "$published" files "the project"
start=$EPOCHREALTIME
run_publish || fail "the second publish failed: $(cat "$work/out" "$work/err")"
up_to_date_run_us=$(microseconds_since "$start")

# A kill delay: every other one anywhere in a run that copies everything, the
# others near the end of a run that copies little, where its copies are.
kill_delay_us() {
  local draw=$(((RANDOM << 15) | RANDOM))
  if ((round % 2 == 0)); then
    echo $((draw % (full_run_us + 1)))
  else
    echo $((up_to_date_run_us * 8 / 10 + draw % (up_to_date_run_us * 4 / 10 + 1)))
  fi
}

# A round's changes: about a tenth of the small files rewritten, large files
# rewritten, files added and deleted, now and then a folder removed or the
# whole destination emptied. Rewritten files get a later time than their
# published copies (a source made older than its copy is not copied again).
change_project() {
  local count=$((files / 10)) i folder file
  for ((i = 0; i < count; i++)); do
    folder=$((RANDOM % folders))
    file=$((RANDOM % per_folder))
    if ((file % 2 == 0)); then
      [ -d "$source_tree/d$folder" ] && small_file "$i" >"$source_tree/d$folder/f$file.txt"
    else
      [ -d "$source_tree/d$folder/sub" ] && small_file "$i" >"$source_tree/d$folder/sub/f$file.txt"
    fi
  done
  for ((i = 0; i < 2; i++)); do large_file >"$source_tree/large$((RANDOM % large_files)).bin"; done
  for ((i = 0; i < 5; i++)); do
    rm -f "$source_tree/d$((RANDOM % folders))/f$((2 * (RANDOM % (per_folder / 2)))).txt"
    folder="$source_tree/d$((RANDOM % folders))"
    [ -d "$folder" ] && small_file "new" >"$folder/new$round-$i.txt"
  done
  case $((RANDOM % 8)) in
    0) rm -rf "$source_tree/d$((RANDOM % folders))/sub" ;;
    1) mkdir -p "$source_tree/d$((RANDOM % folders))/sub" ;;
    2) rm -rf "$project/.deploy/default" ;;
  esac
}

killed=0
left_temporary=0
for ((round = 1; round <= rounds; round++)); do
  change_project
  delay_us=$(kill_delay_us)
  "$command" -q publish "$project/Project.proj" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -KILL "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null
  if [ $? -eq 137 ]; then
    killed=$((killed + 1))
    if [ -n "$(temporary_files_in "$project/.deploy")" ]; then
      left_temporary=$((left_temporary + 1))
    fi
  fi
  run_publish || fail "the run after a kill failed: $(cat "$work/out" "$work/err")"
  expect_equal_trees "$source_tree" "$published" files "the project"
done

run_publish -c fresh || fail "the fresh publish failed: $(cat "$work/out" "$work/err")"
expect_equal_trees "$fresh" "$published" all "a fresh publish"
echo "ok (kill-converge, seed $seed): $rounds rounds, $killed runs killed before their end," \
  "$left_temporary of them in the middle of a copy"
