#!/usr/bin/env bash
# Installs what the two builds need (Debian packages, pugixml sources for the
# win32 build). Idempotent: quick when everything is already there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
third_party="$root/third_party"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

linux_pkgs=(g++ cmake ninja-build libgtest-dev libpugixml-dev libcli11-dev
  nlohmann-json3-dev rsync dpkg-dev clang-format)
win_pkgs=(g++-mingw-w64-i686 wine wine32:i386 binutils-mingw-w64-i686)

missing=()
for p in "${linux_pkgs[@]}" "${win_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  # pugixml's sources for the win32 build come from a deb-src entry.
  src_list=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src_list" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pugixml sources for the cross build (Debian's libpugixml-dev ships no sources).
if ! ls "$third_party"/pugixml-*/src/pugixml.cpp >/dev/null 2>&1; then
  src_list=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src_list" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  mkdir -p "$third_party"
  (cd "$third_party" && apt-get source -qq pugixml >/dev/null 2>&1) || {
    echo "setup: apt-get source pugixml failed" >&2
    exit 1
  }
fi
echo "setup: ready"
