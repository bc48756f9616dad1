#!/usr/bin/env bash
# Builds the release preset and times the command `deploycore publish` against
# cp -a, rsync -a --delete, the library driven directly and the walk-and-stat
# floor (see bench/compare_bench.cpp for the scenarios and the options).
#   bench/compare.sh [--with-1m] [--large] [compare options...]
# --with-1m adds the tree of a million files to the default 10k and 100k.
# Then one thread and many publish a tree of 100,000 files with failures in
# it (tests/same_lines_test.sh): the last line says whether they printed the
# same lines and left the same trees (--same-lines-files N for another size).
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
cmake --build --preset release -j6 --target deploycore dc_publish_bench dc_compare_bench dc_walk_floor >/dev/null
"$build/bin/dc_compare_bench" --sizes "$sizes" "${args[@]}"
if result="$(bash "$root/tests/same_lines_test.sh" "$build/bin/deploycore" "$same_lines_files")"; then
  echo "same-lines:$same_lines_files ok ($result)"
else
  echo "same-lines:$same_lines_files FAILED ($result)"
  exit 1
fi
