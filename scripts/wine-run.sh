#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without prompts. The prefix
# is $WINEPREFIX, or the one of the repository's win32 build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/win32/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
export DISPLAY=
exec wine "$@"
