#!/usr/bin/env bash
# The long kill-and-converge run: the optimized command, 300 rounds and a new
# seed each time unless told (the seed is printed; a failure tells how to
# replay it).
#   bench/kill_converge.sh [build folder] [--rounds N] [--files N] [--seed S] [--keep]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target deploycore >/dev/null
exec bash "$root/tests/kill_converge_test.sh" "$build/bin/deploycore" --rounds 300 "$@"
