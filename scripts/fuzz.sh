#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them side by side, each from its seeds
# in fuzz/corpus/<harness>/ and the inputs earlier runs kept in
# build/fuzz/corpus/<harness>/.
#
#   scripts/fuzz.sh [--short | SECONDS] [HARNESS...]
#
# --short (the default) runs each harness for 20 s, as scripts/test.sh does;
# SECONDS runs each that long. Without names every harness runs. An input that
# breaks a harness is kept as build/fuzz/artifacts/<harness>/crash-* (run the
# harness on that file to see it again), and the exit code is 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=20
if [[ $# -gt 0 ]]; then
  case "$1" in
    --short) shift ;;
    '' | *[!0-9]*) ;;
    *) seconds="$1"; shift ;;
  esac
fi
harnesses=("$@")
if [[ ${#harnesses[@]} -eq 0 ]]; then harnesses=(xml transform deploy_file path containment wildcard model); fi

# clang with libFuzzer's runtime, and libxml2 for the XML harness's referee.
missing=()
command -v clang++ >/dev/null || missing+=(clang)
for package in libclang-rt-14-dev libxml2-dev; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "== fuzz: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi

echo "== fuzz: configure, build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

echo "== fuzz: ${harnesses[*]}, ${seconds} s each"
pids=()
for harness in "${harnesses[@]}"; do
  corpus="build/fuzz/corpus/$harness"
  artifacts="build/fuzz/artifacts/$harness"
  mkdir -p "$corpus" "$artifacts"
  # New inputs go to the first folder; the seeds in the source tree stay as they are.
  "build/fuzz/bin/${harness}_fuzz" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$harness" \
    >"build/fuzz/$harness.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
  harness="${harnesses[$i]}"
  if wait "${pids[$i]}"; then
    echo "$harness: $(grep -a -o 'DONE .*' "build/fuzz/$harness.log" | tail -1)"
  else
    failed=1
    echo "$harness: FAILED (build/fuzz/$harness.log)"
    grep -a -A3 -E 'property failed|ERROR: ' "build/fuzz/$harness.log" | head -20
    ls "build/fuzz/artifacts/$harness"
  fi
done
exit "$failed"
