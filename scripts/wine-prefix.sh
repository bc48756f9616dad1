#!/usr/bin/env bash
# wine-prefix.sh start|stop: prepares the win32 build's Wine prefix and starts
# its wineserver detached from the caller's output (so ctest does not wait for
# it), or stops that server again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/win32/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
export DISPLAY=
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/.deploycore-ready" ]; then
      mkdir -p "$WINEPREFIX"
      wineboot -i </dev/null >/dev/null 2>&1 || true
      # Wine hides dot files unless told otherwise; Windows does not.
      wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.deploycore-ready"
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
