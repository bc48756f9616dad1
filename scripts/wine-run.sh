#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without prompts. The prefix
# is $WINEPREFIX, or the one of the repository's win32 build folder; it is
# prepared on first use.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$here/wine-prefix.sh" run "$@"
