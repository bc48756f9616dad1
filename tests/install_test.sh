#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and uses it the ways a library
# user does: a CMake project through find_package(deploycore), a plain cc
# through pkg-config. Both build the same small host, which publishes a tiny
# project through the installed library; then the installed command runs.
#
#   install_test.sh BUILD_DIR CONSUMER_DIR C_COMPILER GENERATOR [FLAGS]
#
# FLAGS are compile and link flags the consumers need as well (the sanitizers
# of a sanitized build: its library needs their runtime loaded first).
set -euo pipefail

build_dir="$1"
consumer_dir="$2"
cc="$3"
generator="$4"
flags="${5:-}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

echo "== cmake --install $build_dir --prefix $prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}
for file in bin/deploycore include/deployer.h lib/vantrel-software.qlm.deployment-core.so \
  lib/libdeploycore.so lib/cmake/deploycore/deploycore-config.cmake lib/pkgconfig/deploycore.pc \
  share/man/man1/deploycore.1 share/bash-completion/completions/deploycore; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# A project with one platform and one target: app/a.txt is published as
# .deploy/default/linux/app/a.txt.
make_project() {
  local dir="$1"
  mkdir -p "$dir/app"
  echo "published by $2" >"$dir/app/a.txt"
  : >"$dir/Tiny.proj"
  echo '<Deploy><Platform name="linux"><Target name="app" deploy="all"/></Platform></Deploy>' \
    >"$dir/tiny.deploy"
}

# Runs a built host on a fresh project and checks what it published and printed.
check_host() {
  local host="$1" name="$2" project="$work/project-$2" out
  make_project "$project" "$name"
  out="$("$host" "$project/" Tiny.proj)" || fail "$name: the host failed: $out"
  grep -q '^----- Publish started: Project: Tiny.proj, Configuration: default' <<<"$out" ||
    fail "$name: no start line in: $out"
  grep -q "^Copy $project/.deploy/default/linux/app/a.txt from ./app/a.txt" <<<"$out" ||
    fail "$name: no copy line in: $out"
  cmp -s "$project/app/a.txt" "$project/.deploy/default/linux/app/a.txt" ||
    fail "$name: app/a.txt was not published"
  echo "$name: published through the installed library"
}

echo "== a CMake project: find_package(deploycore CONFIG)"
cmake -S "$consumer_dir" -B "$work/cmake-build" -G "$generator" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" || {
  cat "$work/configure.log"
  fail "configuring the CMake consumer"
}
cmake --build "$work/cmake-build" >"$work/build.log" || {
  cat "$work/build.log"
  fail "building the CMake consumer"
}
check_host "$work/cmake-build/publish_host" cmake

echo "== cc with pkg-config --cflags --libs deploycore"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir="$(pkg-config --variable=libdir deploycore)"
[ "$(cd "$libdir" && pwd -P)" = "$(cd "$prefix/lib" && pwd -P)" ] ||
  fail "pkg-config names $libdir, not the installed lib folder"
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cc" -Wall -Wextra -Werror $flags -o "$work/pkg-config-host" "$consumer_dir/publish_host.c" \
  $(pkg-config --cflags --libs deploycore) -Wl,-rpath,"$libdir" || fail "building with pkg-config"
check_host "$work/pkg-config-host" pkg-config

echo "== $prefix/bin/deploycore --version"
version="$("$prefix/bin/deploycore" --version)" || fail "deploycore --version"
grep -q '^deploycore [0-9]' <<<"$version" || fail "unexpected version text: $version"
echo "$version"
