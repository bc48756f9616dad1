#!/usr/bin/env bash
# Builds the release preset and times the command `deploycore publish` on
# every shape of deploy file against cp -a, rsync -a --delete, the library
# driven directly and the parallel floors (see bench/compare_bench.cpp for the
# shapes, the scenarios and the options), then prints every goal as met or
# MISSED.
#   bench/compare.sh [--with-1m] [--large] [compare options...]
# --with-1m adds the trees of a million files to the default 10k and 100k.
# Before it, the merge of a configuration file of 5 MB (dc_transform_bench);
# after it, one thread and many publish a tree of 100,000 files with failures
# in it (tests/same_lines_test.sh): whether they printed the same lines and
# left the same trees (--same-lines-files N for another size). The goals of
# both follow the benchmark's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
args=()
sizes="10000,100000"
same_lines_files=100000
while (($#)); do
  case "$1" in
    --with-1m) sizes="$sizes,1000000" ;;
    --same-lines-files) same_lines_files=$2; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target deploycore dc_publish_bench dc_compare_bench \
  dc_walk_floor dc_par_walk_floor dc_par_copy_floor dc_par_delete_floor dc_transform_bench >/dev/null

# The merge alone, read and written: at most 0.2 s for 5 MB.
merge="$("$build/bin/dc_transform_bench" 10 | awk '/kB config, 1000 elements/ { print $(NF - 4) }')"
merge_goal="$(awk -v s="${merge:-99}" 'BEGIN { printf "goal merge-5MB-seconds transform: %.3f <= 0.20 %s", s, s <= 0.2 ? "met" : "MISSED" }')"
echo "merge of a 5 MB configuration file: ${merge:-failed} s"

status=0
"$build/bin/dc_compare_bench" --sizes "$sizes" "${args[@]}" || status=$?

if result="$(bash "$root/tests/same_lines_test.sh" "$build/bin/deploycore" "$same_lines_files")"; then
  same_lines="same-lines:$same_lines_files ok ($result)"
  same_goal="goal same-lines one-thread/many: identical met"
else
  same_lines="same-lines:$same_lines_files FAILED ($result)"
  same_goal="goal same-lines one-thread/many: different MISSED"
  status=1
fi
echo "$merge_goal"
echo "$same_goal"
echo "$same_lines"
exit "$status"
