#!/usr/bin/env bash
# Runs the README's C host on a small project and on the example project: it
# publishes, prints the library's lines, answers 1 for a project the library
# does not publish and 2 for a library it cannot load.
#
#   publish_host_test.sh HOST LIBRARY EXAMPLE_FOLDER [RUNNER]
#
# LIBRARY is the library's own file name, which the host finds beside itself.
set -uo pipefail
host=$1
library=$2
example=$3
runner=${4:-}

work="$(mktemp -d "${TMPDIR:-/tmp}/publish-host.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/app"
echo "hello" >"$work/app/app/hello.txt"
cat >"$work/app/app.deploy" <<'XML'
<Deploy>
  <Platform name="linux">
    <Target name="app" deploy="all" />
  </Platform>
</Deploy>
XML

run() {
  ${runner:+"$runner"} "$host" "$@" >"$work/out.raw" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
}
fail() {
  echo "FAIL: $*"
  cat "$work/out" "$work/err"
  exit 1
}

# The project folder as the host's system names it.
project_dir="$work/app/"
if [ -n "$runner" ]; then
  project_dir="$("$runner" winepath -w "$work/app" | tr -d '\r')\\"
fi

run "$library" "$project_dir" App.proj
[ "$status" -eq 0 ] || fail "publish: exit code $status"
grep -qF -- "----- Publish started: Project: App.proj, Configuration: default ------" "$work/out" ||
  fail "no start line"
cmp -s "$work/app/app/hello.txt" "$work/app/.deploy/default/linux/app/hello.txt" || fail "not published"

run "$library" "$project_dir" App.proj release
[ "$status" -eq 1 ] || fail "a configuration without a deploy file: exit code $status, expected 1"

# The example project, with the lists its model file gives (README).
cp -R "$example" "$work/shop"
shop_dir="$work/shop/"
separator=/
if [ -n "$runner" ]; then
  shop_dir="$("$runner" winepath -w "$work/shop" | tr -d '\r')\\"
  separator='\'
fi
listed=()
for entry in source:web:index.html source:web:css/site.css source:web:js/app.js \
  source:web:web.config source:web:notes.md build:service:build/service/Shop.Service.dll \
  build:service:build/service/Shop.Service.pdb build:service:build/service/Shop.Service.deps.json; do
  listed+=("${entry//\//$separator}")
done
run "$library" "$shop_dir" Shop.proj release "${listed[@]}"
[ "$status" -eq 0 ] || fail "publishing the example: exit code $status"
release="$work/shop/.deploy/release"
for file in frontend/web/index.html frontend/web/css/site.css frontend/docs/manual.html \
  backend/build/service/Shop.Service.dll backend/service/appsettings.json backend/tools/migrate.sh; do
  [ -f "$release/$file" ] || fail "the example's $file was not published"
done
[ ! -e "$release/frontend/web/notes.md" ] || fail "the excluded notes were published"
[ ! -e "$release/backend/build/service/Shop.Service.pdb" ] || fail "the excluded symbols were published"
grep -q 'value="Production"' "$release/frontend/web/web.config" || fail "web.config was not merged"

run "$work/missing-library" "$project_dir" App.proj
[ "$status" -eq 2 ] || fail "a missing library: exit code $status, expected 2"
grep -qF "cannot load" "$work/err" || fail "no word about the missing library"
echo "publish_host: all holds"
