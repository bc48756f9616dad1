#!/usr/bin/env bash
# Sets everything up, builds both variants and runs both test suites:
# Linux (under AddressSanitizer and UndefinedBehaviorSanitizer) and 32-bit
# Windows (cross-built, run under Wine).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

jobs="$(nproc)"
echo "== linux: configure, build, test"
cmake --preset linux
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs"

echo "== win32: configure, build, test under Wine"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
prefix_script="$root/scripts/wine-prefix.sh"
export WINEPREFIX="$root/build/win32/wineprefix"
trap 'bash "$prefix_script" stop' EXIT
bash "$prefix_script" start
ctest --preset win32 -j "$jobs"
if command -v clang++ >/dev/null; then bash scripts/fuzz.sh --short; fi
