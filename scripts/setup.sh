#!/usr/bin/env bash
# Installs what the builds need. Idempotent: quick when everything is there.
#
#   setup.sh [--all]   both builds: the Linux packages, and for the win32 build
#                      MinGW-w64, Wine and the pugixml sources
#   setup.sh --linux   the Linux builds only (presets linux and release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
third_party="$root/third_party"

case "${1:---all}" in
  --all) windows=1 ;;
  --linux) windows=0 ;;
  *)
    echo "usage: setup.sh [--all | --linux]" >&2
    exit 2
    ;;
esac

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

linux_pkgs=(g++ cmake ninja-build pkg-config libgtest-dev libpugixml-dev libcli11-dev
  nlohmann-json3-dev rsync clang-format python3 python3-jsonschema dpkg-dev file)
# python3 writes the man page and completion; dpkg-dev (dpkg-shlibdeps) and
# file let cpack find the Debian package's dependencies; dpkg-dev also unpacks
# the pugixml sources that apt-get source fetches for win32.
win_pkgs=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# apt-get source needs deb-src entries beside the deb ones.
add_source_entries() {
  local sources=/etc/apt/sources.list.d/debian.sources
  local src_sources=/etc/apt/sources.list.d/debian-src.sources
  local src_list=/etc/apt/sources.list.d/debian-src.list
  if [ -f "$src_sources" ] || [ -f "$src_list" ]; then return; fi
  if [ -f "$sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$sources" | "${sudo_cmd[@]}" tee "$src_sources" >/dev/null
  elif [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  fi
}

wanted=("${linux_pkgs[@]}")
if [ "$windows" -eq 1 ]; then wanted+=("${win_pkgs[@]}"); fi
missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$windows" -eq 1 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      "${sudo_cmd[@]}" dpkg --add-architecture i386
    fi
    add_source_entries
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# pugixml sources for the cross build (Debian's libpugixml-dev ships no sources).
if [ "$windows" -eq 1 ] && ! ls "$third_party"/pugixml-*/src/pugixml.cpp >/dev/null 2>&1; then
  add_source_entries
  "${sudo_cmd[@]}" apt-get update -qq
  mkdir -p "$third_party"
  (cd "$third_party" && apt-get source -qq pugixml >/dev/null 2>&1) || {
    echo "setup: apt-get source pugixml failed" >&2
    exit 1
  }
fi
echo "setup: ready"
