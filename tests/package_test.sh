#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root with apt-get, as a
# user would, and uses it there: the version, the man page and completion,
# publishing the example project with the command and through the installed
# library; then removes it. With a zip, checks that it holds the Windows files
# and, under Wine, that its command runs on its own.
#
#   package_test.sh DEB [ZIP]
#
# Runs as root (chroot). The pristine root is made once with debootstrap, from
# the mirror the machine's apt sources name, and kept in
# build/package-test/<suite>; each run installs into a copy of it.
# DEPLOYCORE_DEBIAN_MIRROR and DEPLOYCORE_DEBIAN_SUITE override the mirror and
# the suite (bookworm).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then fail "usage: package_test.sh DEB [ZIP]"; fi
deb="$(realpath "$1")"
zip="${2:+$(realpath "$2")}"
[ -f "$deb" ] || fail "no package $1"
deb_name="$(basename "$deb")"
[[ "$deb_name" =~ ^deploycore_([0-9][^_]*)_amd64\.deb$ ]] ||
  fail "$deb_name is not named deploycore_<version>_amd64.deb"
version="${BASH_REMATCH[1]}"

suite="${DEPLOYCORE_DEBIAN_SUITE:-bookworm}"
cache="$root/build/package-test"
pristine="$cache/$suite"

# The mirror of the machine's own Debian sources (deb822 or one-line form).
debian_mirror() {
  local uri
  uri="$(grep -hs -E '^URIs:|^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list.d/*.list | grep -oE 'https?://[^ ]*/debian/?( |$)' | head -n 1 || true)"
  echo "${uri:-http://deb.debian.org/debian}" | tr -d ' '
}

make_pristine_root() {
  if [ -f "$pristine/.complete" ]; then return; fi
  if ! command -v debootstrap >/dev/null; then
    echo "package_test: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap \
      >/dev/null 2>&1 || {
      apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends debootstrap >/dev/null
    } || true
    command -v debootstrap >/dev/null ||
      fail "debootstrap is not installed and could not be installed (apt-get install debootstrap)"
  fi
  local mirror="${DEPLOYCORE_DEBIAN_MIRROR:-$(debian_mirror)}"
  local staging="$cache/$suite.staging"
  echo "package_test: debootstrap --variant=minbase $suite from $mirror (once; kept in $pristine)"
  rm -rf "$staging" "$pristine"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 20 "$cache/debootstrap.log" >&2
    rm -rf "$staging"
    fail "debootstrap of $suite from $mirror (log: $cache/debootstrap.log)"
  }
  touch "$staging/.complete"
  mv "$staging" "$pristine"
}

if [ "$(id -u)" -ne 0 ]; then
  fail "package_test.sh installs into a chroot and must run as root (sudo bash $0 $*)"
fi
make_pristine_root

fresh="$(mktemp -d "$cache/root.XXXXXX")"
# Nothing is mounted into the root (apt-get, dpkg and the command need no
# /proc), so removing it can reach nothing outside.
trap 'rm -rf --one-file-system "$fresh"' EXIT
cp -a "$pristine/." "$fresh/"
rm -f "$fresh/.complete"
cp /etc/resolv.conf "$fresh/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$fresh/tmp/"
cp -R "$root/examples/shop" "$fresh/root/shop"

# Runs a shell command in the fresh root, with a plain environment.
in_root() {
  chroot "$fresh" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"
}

echo "== apt-get install ./$deb_name"
in_root "cd /tmp && apt-get install -y -q ./$deb_name" >"$fresh/apt.log" 2>&1 || {
  cat "$fresh/apt.log"
  fail "apt-get install ./$deb_name"
}
status="$(in_root "dpkg-query -W -f='\${Status} \${Version}' deploycore")"
[ "$status" = "install ok installed $version" ] || fail "dpkg says: $status"

echo "== deploycore --version"
out="$(in_root 'deploycore --version')" || fail "deploycore --version: $out"
echo "$out"
[[ "$out" == "deploycore $version "* ]] || fail "the command's version is not the package's $version"

echo "== the man page and bash completion"
for file in /usr/share/man/man1/deploycore.1 /usr/share/bash-completion/completions/deploycore; do
  in_root "dpkg -L deploycore | grep -qx '$file' && test -s '$file'" ||
    fail "the package does not install $file"
done
in_root "grep -q '^\.TH DEPLOYCORE 1' /usr/share/man/man1/deploycore.1" || fail "not a man page"
# shellcheck disable=SC2016 # expanded in the root's shell
out="$(in_root '. /usr/share/bash-completion/completions/deploycore
  COMP_WORDS=(deploycore pub); COMP_CWORD=1; _deploycore; echo "${COMPREPLY[*]}"')"
[ "$out" = publish ] || fail "completing 'deploycore pub' gave: $out"

echo "== publish the example"
out="$(in_root 'cd /root/shop && deploycore publish Shop.proj -c release' 2>&1)" ||
  fail "publish exited with $?: $out"
grep -q '^Summary: .* 0 failed' <<<"$out" || fail "no summary without failures in: $out"
in_root "grep -q 'value=\"Production\"' /root/shop/.deploy/release/frontend/web/web.config" ||
  fail "the published web.config was not merged with its release transform"
for file in frontend/web/index.html frontend/LICENSE.txt backend/build/service/Shop.Service.dll \
  backend/service/appsettings.json backend/tools/migrate.sh; do
  [ -f "$fresh/root/shop/.deploy/release/$file" ] || fail "not published: $file"
done
for file in frontend/web/notes.md backend/build/service/Shop.Service.pdb; do
  [ ! -e "$fresh/root/shop/.deploy/release/$file" ] || fail "published, but excluded: $file"
done

echo "== publish through the installed library, loaded by its name"
out="$(in_root 'cd /root/shop && deploycore publish Shop.proj \
  --library vantrel-software.qlm.deployment-core.so' 2>&1)" || fail "publish --library: $out"
grep -q '^Summary: .* 0 failed' <<<"$out" || fail "no summary without failures in: $out"
[ -f "$fresh/root/shop/.deploy/default/frontend/web/index.html" ] ||
  fail "publish --library published nothing"

echo "== apt-get remove deploycore"
in_root 'apt-get remove -y -q deploycore' >"$fresh/apt.log" 2>&1 || {
  cat "$fresh/apt.log"
  fail "apt-get remove deploycore"
}
for file in usr/bin/deploycore usr/lib/vantrel-software.qlm.deployment-core.so; do
  [ ! -e "$fresh/$file" ] || fail "left behind after removal: /$file"
done
echo "deb: $deb_name installed, used and removed in a fresh $suite root"

[ -n "$zip" ] || exit 0
echo "== $(basename "$zip")"
[ -f "$zip" ] || fail "no zip $zip"
unpacked="$fresh/zip"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
top="$unpacked/$(basename "$zip" .zip)"
for file in bin/deploycore.exe bin/vantrel-software.qlm.deployment-core.dll include/deployer.h \
  lib/libvantrel-software.qlm.deployment-core.dll.a; do
  [ -f "$top/$file" ] || fail "the zip lacks $(basename "$zip" .zip)/$file"
done
if [ -n "${WINEPREFIX:-}" ] && command -v wine >/dev/null; then
  # Nothing but what the zip holds: the command needs no DLL from the build.
  out="$(bash "$root/scripts/wine-run.sh" "$top/bin/deploycore.exe" --version | tr -d '\r')" ||
    fail "deploycore.exe --version under Wine: $out"
  [[ "$out" == "deploycore $version "* ]] || fail "deploycore.exe says: $out"
  echo "zip: deploycore.exe runs under Wine: $out"
else
  echo "zip: its files are there (set WINEPREFIX to run deploycore.exe under Wine too)"
fi
