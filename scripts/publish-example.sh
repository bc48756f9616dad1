#!/usr/bin/env bash
# Sets everything up, builds the optimized command and publishes the example
# shop project for the release configuration, then shows what was published.
# It publishes a fresh copy in build/example/shop, so the source tree stays
# clean; run it again to start over.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh --linux

echo "== build (release)"
cmake --preset release
cmake --build --preset release

deploycore="$root/build/release/bin/deploycore"
example="$root/build/example"
project="$example/shop/Shop.proj"
rm -rf "$example"
mkdir -p "$example"
cp -R examples/shop "$example/shop"

echo
echo "== the targets of the release configuration"
"$deploycore" targets "$project" -c release

echo
echo "== a dry run: what publishing would do, with nothing changed on disk"
"$deploycore" publish "$project" -c release --dry-run

echo
echo "== prepare, publish, finalize"
"$deploycore" prepare "$project" -c release
"$deploycore" publish "$project" -c release -v
"$deploycore" finalize "$project" -c release

echo
echo "== a second run: everything is up to date"
"$deploycore" publish "$project" -c release

echo
echo "== what was published: $example/shop/.deploy/release"
(cd "$example/shop/.deploy/release" && find . -mindepth 1 | LC_ALL=C sort |
  sed -e 's|^\./||' -e 's|[^/]*/|  |g')

echo
echo "== the published web.config, merged with web.config.release.deploy"
cat "$example/shop/.deploy/release/frontend/web/web.config"
