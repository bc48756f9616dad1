#!/usr/bin/env bash
# Builds the benchmark with the release preset and runs it.
#   bench/run_bench.sh [build folder] [benchmark options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
shift || true
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target dc_publish_bench >/dev/null
"$build/bin/dc_publish_bench" "$@"
