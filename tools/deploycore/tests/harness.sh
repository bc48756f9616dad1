# The harness the command's end-to-end scripts share, sourced after they set
# `suite` (the name of their temporary folders):
#
#   SCRIPT CASE COMMAND EXAMPLE_FOLDER [RUNNER]
#
# RUNNER runs COMMAND when given (Wine for the Windows build). A case works on
# a temporary copy of the example project; processes it starts and notes in
# `pids` are ended with it.
# shellcheck shell=bash

case_name=$1
command=$2
example=$3
runner=${4:-}

work="$(mktemp -d "${TMPDIR:-/tmp}/deploycore-$suite.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cp -R "$example" "$work/shop"
shop="$work/shop"
project="$shop/Shop.proj"
release="$shop/.deploy/release"

status=0
# Runs the command; its output (line ends as on Linux) lands in $work/out and $work/err.
run() {
  if [ -n "$runner" ]; then
    "$runner" "$command" "$@" >"$work/out.raw" 2>"$work/err.raw"
  else
    "$command" "$@" >"$work/out.raw" 2>"$work/err.raw"
  fi
  status=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
}

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- standard output"
  cat "$work/out" 2>/dev/null
  echo "--- standard error"
  cat "$work/err" 2>/dev/null
  exit 1
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit code $status, expected $1"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "standard output lacks: $1"; }
expect_no_out() { ! grep -qF -- "$1" "$work/out" || fail "standard output has: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "standard error lacks: $1"; }
