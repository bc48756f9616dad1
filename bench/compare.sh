#!/usr/bin/env bash
# Builds the release preset and times the command `deploycore publish` against
# cp -a, rsync -a --delete, the library driven directly and the walk-and-stat
# floor (see bench/compare_bench.cpp for the scenarios and the options).
#   bench/compare.sh [--with-1m] [--large] [compare options...]
# --with-1m adds the tree of a million files to the default 10k and 100k.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
args=()
sizes="10000,100000"
for arg in "$@"; do
  if [[ "$arg" == --with-1m ]]; then sizes="$sizes,1000000"; else args+=("$arg"); fi
done
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j6 --target deploycore dc_publish_bench dc_compare_bench dc_walk_floor >/dev/null
exec "$build/bin/dc_compare_bench" --sizes "$sizes" "${args[@]}"
