#!/usr/bin/env bash
# wine-prefix.sh run PROGRAM [ARGS...] | start | stop
#
# The Wine prefix of the win32 build ($WINEPREFIX, by default the one in
# build/win32), made the way the tests need it on first use.
#   run    prepares the prefix, makes sure its wineserver runs, then runs
#          PROGRAM under Wine, quietly and without prompts (the build's test
#          emulator, so a bare ctest needs nothing beforehand);
#   start  prepares the prefix and starts its wineserver until stopped;
#   stop   stops that wineserver.
# The wineserver is always started here, detached from the caller's output:
# one that Wine starts by itself would inherit the output of the test that
# happened to start it, and ctest would wait for the server to end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/win32/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
export DISPLAY=
ready="$WINEPREFIX/.deploycore-ready"

# Makes the prefix once, then starts its wineserver unless one runs. PERSIST:
# the seconds the server stays after its last program ended, "" for until
# stopped. A server started here first runs a program with no output of its
# own: the first program of a server starts Wine's background processes, and
# they keep the output they inherit open as long as the server runs. Callers
# in parallel wait for each other, so none of them is that first program.
prepare_and_start() {
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
      # Wine hides dot files unless told otherwise; Windows does not.
      if ! wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1 9>&-; then
        echo "wine-prefix.sh: could not set up the Wine prefix $WINEPREFIX" >&2
        exit 1
      fi
      wineserver -w 9>&-
      touch "$ready"
    fi
    if wineserver "-p$1" </dev/null >/dev/null 2>&1 9>&-; then
      wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$WINEPREFIX/.deploycore-lock"
}

case "${1:-}" in
  run)
    shift
    # A server that outlives the last test by a little, so that a bare ctest
    # leaves nothing running for long.
    prepare_and_start 10
    exec wine "$@"
    ;;
  start)
    prepare_and_start ""
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 run PROGRAM [ARGS...] | start | stop" >&2
    exit 2
    ;;
esac
