#!/usr/bin/env bash
# Times the command on deploy files that are large in the ways a hostile or
# generated one is: many platforms of one small target each, and one target
# with many exclude patterns that match no file (the warnings after the
# publish name each one). Each shape runs at two sizes, ten times apart; a
# time that grows about tenfold is linear.
#
#   bench/hostile_input.sh [deploycore] [small size]
#
# Without a command it builds the release preset's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command="${1:-}"
small="${2:-2000}"
if [ -z "$command" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target deploycore >/dev/null
  command="$root/build/release/bin/deploycore"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/dc-hostile.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Seconds one run of the command with these arguments takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$command" -q "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# shape size: a project whose deploy file has that many of the shape's parts.
make_project() {
  local shape=$1 size=$2 dir="$work/$1-$2"
  mkdir -p "$dir/app"
  touch "$dir/P.proj"
  echo x >"$dir/app/a.txt"
  python3 - "$shape" "$size" "$dir/p.deploy" <<'PY'
import sys
shape, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if shape == "platforms":
    body = "".join('<Platform name="p%d"><Target name="app" deploy="all"/></Platform>' % i
                   for i in range(size))
else:
    patterns = "; ".join("app/none%d.txt" % i for i in range(size))
    body = '<Platform name="site"><Target name="app" deploy="all" exclude="%s"/></Platform>' % patterns
open(path, "w").write("<Deploy>" + body + "</Deploy>")
PY
  echo "$dir"
}

for shape in platforms unmatched-patterns; do
  for size in "$small" $((small * 10)); do
    dir=$(make_project "$shape" "$size")
    first=$(seconds publish "$dir/P.proj")
    again=$(seconds publish "$dir/P.proj")
    printf '%-20s %8d  first publish %7.2f s  nothing changed %7.2f s\n' "$shape" "$size" "$first" "$again"
  done
done
