#!/usr/bin/env bash
# Builds the packages into build/packages: the Debian package
# deploycore_<version>_amd64.deb from the release preset and the Windows zip
# deploycore-<version>-win32.zip from the win32 preset, each made by cpack of
# what `cmake --install` installs.
#
#   package.sh [--deb | --zip] [-j JOBS]   both by default
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

presets=(release win32)
jobs="$(nproc)"
while [ "$#" -gt 0 ]; do
  case "$1" in
    --deb) presets=(release) ;;
    --zip) presets=(win32) ;;
    -j)
      jobs="${2:?-j needs a number}"
      shift
      ;;
    *)
      echo "usage: package.sh [--deb | --zip] [-j JOBS]" >&2
      exit 2
      ;;
  esac
  shift
done

if [ "${presets[*]}" = release ]; then bash scripts/setup.sh --linux; else bash scripts/setup.sh; fi

out="$root/build/packages"
mkdir -p "$out"
for preset in "${presets[@]}"; do
  echo "== $preset: configure, build, cpack"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  rm -rf "build/$preset/packages"
  if [ "$preset" = release ]; then rm -f "$out"/deploycore_*.deb; else rm -f "$out"/deploycore-*.zip; fi
  (cd "build/$preset" && cpack)
  for package in "build/$preset/packages"/deploycore[-_]*.{deb,zip}; do
    [ -f "$package" ] || continue
    cp "$package" "$out/"
    echo "package: $out/$(basename "$package")"
  done
done
