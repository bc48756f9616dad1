#!/usr/bin/env bash
# End-to-end tests of the command where other programs, other runs and
# interrupts meet it: what stands at an output path, two runs at once,
# interrupts in every phase.
#
#   robust.sh CASE COMMAND EXAMPLE_FOLDER [RUNNER]
#
# RUNNER runs COMMAND when given (Wine for the Windows build).
set -uo pipefail

suite=robust
# shellcheck source=harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

is_json() { python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$1"; }

# A path as the command shows it: under Wine as drive Z: sees it.
shown() {
  if [ -n "$runner" ]; then
    printf 'Z:%s' "$1" | tr / '\\'
  else
    printf '%s' "$1"
  fi
}

config="$shop/web/web.config"
transform="$shop/web/web.config.release.deploy"

case "$case_name" in
  output-places)
    # Devices of our own (the real /dev/null and /dev/full stay out of it):
    # made where the right to make them exists, else skipped.
    devices=0
    if mknod "$work/null" c 1 3 2>/dev/null && mknod "$work/full" c 1 7 2>/dev/null; then
      devices=1
    else
      echo "no right to make devices here: the device cases are skipped"
    fi
    if [ "$devices" -eq 1 ]; then
      run -q publish "$project" -c release --report "$work/null"
      expect_status 0
      [ -c "$work/null" ] || fail "the null device is no device any more"
      run -q publish "$project" -c release --report "$work/full"
      expect_status 1
      expect_err "the report $work/full can not be written: No space left on device"
      [ -c "$work/full" ] || fail "the full device is no device any more"
      run -q transform "$config" "$transform" -o "$work/null"
      expect_status 0
      [ -c "$work/null" ] || fail "transform -o replaced the null device"
      run -q transform "$config" "$transform" -o "$work/full"
      expect_status 1
      expect_err "can not be written: No space left on device"
      # The report on a full standard output fails too.
      "$command" -q publish "$project" -c release --report - >"$work/full" 2>"$work/err"
      status=$?
      expect_status 1
      expect_err "the report can not be written to standard output"
    fi

    # A link: written through, and still a link.
    echo old >"$work/linked.json"
    ln -s "$work/linked.json" "$work/link.json"
    run -q publish "$project" -c release --report "$work/link.json"
    expect_status 0
    [ -L "$work/link.json" ] || fail "the link was replaced"
    is_json "$work/linked.json" || fail "the linked file does not hold the report"
    run -q transform "$config" "$transform" -o "$work/link.json"
    expect_status 0
    [ -L "$work/link.json" ] || fail "transform -o replaced the link"
    grep -q 'value="Production"' "$work/linked.json" || fail "the linked file lacks the merge"
    # A link that leads nowhere makes no file where it points.
    ln -s "$work/nowhere/r.json" "$work/dangling.json"
    run -q publish "$project" -c release --report "$work/dangling.json"
    expect_status 1
    expect_err "the report $work/dangling.json can not be written: No such file or directory"
    [ -L "$work/dangling.json" ] || fail "the dangling link was replaced"

    # A pipe: the reader gets the report, the pipe stays a pipe.
    mkfifo "$work/pipe"
    timeout 20 cat "$work/pipe" >"$work/from-pipe" &
    reader=$!
    pids+=("$reader")
    run -q publish "$project" -c release --report "$work/pipe"
    expect_status 0
    wait "$reader"
    [ -p "$work/pipe" ] || fail "the pipe was replaced"
    is_json "$work/from-pipe" || fail "the pipe's reader did not get the report"

    # A pipe or a device as an input is refused, never read for ever.
    run transform "$work/pipe" "$transform"
    expect_status 1
    expect_err "$work/pipe can not be read: it is not a regular file"
    run transform "$config" /dev/zero
    expect_status 1
    expect_err "/dev/zero can not be read: it is not a regular file"
    run publish "$project" -c release --model "$work/pipe"
    expect_status 2
    expect_err "can not be read: it is not a regular file"

    # A plain file is still replaced as a whole.
    run -q publish "$project" -c release --report "$work/plain.json"
    expect_status 0
    [ -f "$work/plain.json" ] && is_json "$work/plain.json" || fail "no plain report"
    ;;

  output-places-windows)
    # NUL, the Windows null device, takes the report and the merge.
    cd "$work"
    run -q publish "$project" -c release --report NUL
    expect_status 0
    run -q transform "$config" "$transform" -o NUL
    expect_status 0
    cd - >/dev/null
    [ -z "$(find "$work" -maxdepth 1 -iname 'nul*')" ] || fail "a file named NUL was made"
    ;;

  two-runs)
    # Enough files that two runs overlap.
    for i in $(seq 1 3000); do echo "$i" >"$shop/tools/gen$i.txt"; done
    # Names, kinds and file sizes (a folder's size tells its history).
    tree_of() { (cd "$1" && find . \( -type f -printf '%p f %s\n' \) -o -printf '%p %y\n' | LC_ALL=C sort); }
    run -q publish "$project" -c release
    expect_status 0
    tree_of "$release" >"$work/expected-tree"
    run -q publish "$project"
    expect_status 0
    tree_of "$shop/.deploy/default" >"$work/expected-default-tree"

    # A lock held by another process: --no-wait fails at once and changes
    # nothing; a run without it waits, says so, and publishes once it is free.
    rm -rf "$shop/.deploy"
    mkdir "$shop/.deploy"
    flock "$shop/.deploy/release.lock" sleep 4 &
    holder=$!
    pids+=("$holder")
    for _ in $(seq 1 100); do
      flock -n "$shop/.deploy/release.lock" true || break
      sleep 0.05
    done
    run publish "$project" -c release --no-wait
    expect_status 1
    expect_out "Another publish into $shop/.deploy/release is running. Nothing was published."
    [ ! -e "$release" ] || fail "--no-wait made the destination"
    run -q publish "$project" -c release --no-wait
    expect_out "Another publish into $shop/.deploy/release is running. Nothing was published."
    "$command" publish "$project" -c release >"$work/waiting.out" 2>&1 &
    waiting=$!
    pids+=("$waiting")
    sleep 1
    kill -0 "$waiting" 2>/dev/null || fail "the second run did not wait: $(cat "$work/waiting.out")"
    [ ! -e "$release" ] || fail "the waiting run made the destination"
    grep -qF "Another publish into $shop/.deploy/release is running. This one waits until it has ended." "$work/waiting.out" ||
      fail "the waiting run does not say so: $(cat "$work/waiting.out")"
    wait "$holder"
    wait "$waiting" || fail "the run that waited failed: $(cat "$work/waiting.out")"
    diff "$work/expected-tree" <(tree_of "$release") || fail "the run that waited published another tree"

    # The library loaded as a host loads it takes the same lock.
    library_file="$(dirname "$command")/vantrel-software.qlm.deployment-core.so"
    flock "$shop/.deploy/release.lock" sleep 2 &
    holder=$!
    pids+=("$holder")
    sleep 0.5
    "$command" publish "$project" -c release --library "$library_file" >"$work/library.out" 2>&1 &
    waiting=$!
    pids+=("$waiting")
    sleep 0.8
    kill -0 "$waiting" 2>/dev/null || fail "the loaded library did not wait: $(cat "$work/library.out")"
    wait "$holder"
    wait "$waiting" || fail "the loaded library's run failed: $(cat "$work/library.out")"
    grep -qF "This one waits until it has ended." "$work/library.out" || fail "the loaded library did not say it waits"

    # Two runs of one configuration at once, over stale files and from
    # nothing: both succeed and leave the tree a single run leaves.
    for round in 1 2 3 4 5 6; do
      if [ $((round % 2)) -eq 0 ]; then
        rm -rf "$shop/.deploy"
      else
        for i in $(seq 1 500); do echo stale >"$release/backend/tools/stale$i.txt"; done
      fi
      "$command" -q publish "$project" -c release >"$work/a.out" 2>&1 &
      first=$!
      "$command" -q publish "$project" -c release >"$work/b.out" 2>&1 &
      second=$!
      wait "$first" || fail "round $round: the first run failed: $(cat "$work/a.out")"
      wait "$second" || fail "round $round: the second run failed: $(cat "$work/b.out")"
      diff "$work/expected-tree" <(tree_of "$release") || fail "round $round: another tree"
    done

    # Two configurations side by side, both making .deploy.
    for round in 1 2 3 4; do
      rm -rf "$shop/.deploy"
      "$command" -q publish "$project" -c release >"$work/a.out" 2>&1 &
      first=$!
      "$command" -q publish "$project" >"$work/b.out" 2>&1 &
      second=$!
      wait "$first" || fail "round $round: the release run failed: $(cat "$work/a.out")"
      wait "$second" || fail "round $round: the default run failed: $(cat "$work/b.out")"
      diff "$work/expected-tree" <(tree_of "$release") || fail "round $round: another release tree"
      diff "$work/expected-default-tree" <(tree_of "$shop/.deploy/default") ||
        fail "round $round: another default tree"
    done
    ;;

  durable-cleanup)
    # The cleanup removes folders; a durable run flushes the folders that
    # held them, never the removed ones.
    run -q publish "$project" -c release
    expect_status 0
    mkdir -p "$release/backend/tools/old/deeper"
    echo stale >"$release/backend/tools/old/deeper/stale.txt"
    echo stale >"$release/backend/tools/old/stale.txt"
    run publish "$project" -c release --durable
    expect_status 0
    expect_out "Delete $(shown "$release/backend/tools/old/")"
    [ ! -e "$release/backend/tools/old" ] || fail "the stale folder stayed"
    ;;

  default-configuration)
    # -c default is the configuration of a run without -c: one deploy file
    # for one folder. A <stem>.default.deploy beside it is read by no run of
    # the command, only by a host that names "default", into the same folder.
    plain=$(shown "$shop/shop.deploy")
    named=$(shown "$shop/shop.default.deploy")
    folder=$(shown "$shop/.deploy/default")
    run publish "$project" -c default
    expect_status 0
    expect_out "Configuration: default ------"
    run check "$project" -c DEFAULT
    expect_status 0
    cp "$shop/shop.deploy" "$shop/shop.default.deploy"
    for configuration in "" "-c default"; do
      # shellcheck disable=SC2086
      run check "$project" $configuration
      expect_status 4
      cat "$work/err" >>"$work/out"
      expect_out "$plain: warning[unread-default-deploy-file]: the deploy file $named is not read: -c default reads this one, as a run without -c does; a host that names the configuration \"default\" reads it and publishes into the same folder $folder"
    done
    run check "$project" -c release
    expect_status 0
    ;;

  interrupt-phases)
    # Not a timed test: each interrupt must leave most of the phase's work
    # undone, where a phase that ignores it does all of it.
    # Starts a publish with the arguments; `pid` is its process.
    start_publish() {
      "$command" publish "$project" "$@" >"$work/out" 2>"$work/err" &
      pid=$!
      pids+=("$pid")
    }
    # Waits (up to 60 s) for standard output to hold the text.
    wait_for_out() {
      for _ in $(seq 1 12000); do
        grep -qF -- "$1" "$work/out" 2>/dev/null && return
        sleep 0.005
      done
      fail "no line $1"
    }
    expect_interrupted_report() {
      python3 - "$1" "$2" <<'PY' || fail "the report $1 does not say the run was interrupted"
import json, sys
d = json.load(open(sys.argv[1]))
sys.exit(0 if d["interrupted"] and d["exitCode"] == int(sys.argv[2]) else 1)
PY
    }

    # The cleanup of 100,000 stale entries, interrupted as it starts.
    run -q publish "$project" -c release
    expect_status 0
    python3 - "$release/backend/tools" <<'PY'
import os, sys
for folder in range(100):
    path = os.path.join(sys.argv[1], "stale%03d" % folder)
    os.mkdir(path)
    for i in range(1000):
        open(os.path.join(path, "f%04d" % i), "w").close()
PY
    start_publish -c release --report "$work/cleanup.json"
    wait_for_out "Cleanup reference location for publishing process"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130
    expect_out "; interrupted"
    expect_err "interrupted"
    left=$(find "$release/backend/tools" -path '*stale*' -type f | wc -l)
    echo "stale files left after the interrupt: $left of 100000"
    [ "$left" -gt 50000 ] || fail "the cleanup went on after the interrupt: $left of 100000 stale files left"
    expect_interrupted_report "$work/cleanup.json" 130
    [ -z "$(find "$shop/.deploy" -name '~*')" ] || fail "a temporary file was left"
    # The next run finishes the cleanup.
    run -q publish "$project" -c release
    expect_status 0
    [ -z "$(find "$release/backend/tools" -path '*stale*')" ] || fail "the next run left stale entries"

    # SIGTERM in the check before a --strict publish: patterns that walk a
    # large tree keep the check busy for many seconds.
    python3 - "$shop/tools/deep" <<'PY'
import os, sys
for folder in range(200):
    path = os.path.join(sys.argv[1], "d%03d" % folder)
    os.makedirs(path)
    for i in range(50):
        open(os.path.join(path, "g%02d.txt" % i), "w").close()
PY
    patterns=$(python3 -c 'print("; ".join("tools/deep/**/none%d.txt" % i for i in range(4000)))')
    sed -i "s|<Target name=\"tools\" deploy=\"all\"|<Target name=\"tools\" deploy=\"all\" include=\"$patterns\"|" "$shop/shop.release.deploy"
    grep -q 'none3999.txt' "$shop/shop.release.deploy" || fail "the deploy file was not changed"
    start_publish -c release --strict --report "$work/strict.json"
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    expect_status 143
    expect_out "; interrupted"
    ! grep -qF -- "Publish started" "$work/out" || fail "the check ended before the interrupt; the run started"
    expect_interrupted_report "$work/strict.json" 143
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS ($case_name)"
