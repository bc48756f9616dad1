#!/usr/bin/env bash
# Sets everything up, checks the format, builds every variant with warnings as
# errors and runs their test suites: Linux with GCC and with clang (both under
# AddressSanitizer and UndefinedBehaviorSanitizer), with clang under
# ThreadSanitizer, and 32-bit Windows
# (cross-built, run under Wine); then publishes the example with the optimized
# build, as the README's main command does, and makes the packages and installs
# the Debian one into a fresh Debian root.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

# clang and its sanitizer runtime (only recommended by clang, so named here).
clang_pkgs=(clang libclang-rt-14-dev)
missing=()
for p in "${clang_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "test: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "== format"
bash scripts/check-format.sh

jobs="$(nproc)"
for preset in linux linux-clang linux-tsan; do
  echo "== $preset: configure, build, test"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== win32: configure, build, test under Wine"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
# The tests prepare the Wine prefix and start its server themselves; stop the
# server afterwards rather than let it linger.
export WINEPREFIX="$root/build/win32/wineprefix"
trap 'bash "$root/scripts/wine-prefix.sh" stop' EXIT
ctest --preset win32 -j "$jobs"
if command -v clang++ >/dev/null; then bash scripts/fuzz.sh --short; fi

# The README's main command: the optimized build publishing the example. Its
# output is long, so it goes to a log that is shown only when it fails.
echo "== release: publish the example"
log="$root/build/publish-example.log"
if ! bash scripts/publish-example.sh >"$log" 2>&1; then
  cat "$log"
  echo "test: scripts/publish-example.sh failed" >&2
  exit 1
fi
echo "publish-example: ok ($(grep -c '^Summary:' "$log") summaries)"

# The packages, and the Debian one installed with apt-get into a fresh Debian
# root (made once with debootstrap, kept in build/package-test).
echo "== packages: build, install and use"
bash scripts/package.sh -j "$jobs"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo --preserve-env=WINEPREFIX); fi
"${as_root[@]}" bash tests/package_test.sh build/packages/deploycore_*_amd64.deb build/packages/deploycore-*-win32.zip
