#!/usr/bin/env bash
# The man page and the bash completion against the command's own --help: the
# page shows every option and every text of each --help, and renders without
# warnings; the completion offers exactly each subcommand's options, files
# where an option takes a file, and nothing where it takes a name or a number.
#
#   help_pages_test.sh COMMAND MAN_PAGE COMPLETION
set -euo pipefail

command="$1"
man_page="$(realpath "$2")"
completion="$(realpath "$3")"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# What --help shows, read here on its own terms.
subcommands="$("$command" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { on = 0 }
  on { print $1 }')"
[ -n "$subcommands" ] || {
  echo "FAILED: $command --help lists no subcommands" >&2
  exit 1
}
options_of() { # the option names of a --help text, one a line
  grep -E '^  -' | awk '{ print $1 }' | tr ',' '\n' | sort -u
}
main_options="$("$command" --help | options_of)"

echo "== the man page"
if command -v groff >/dev/null; then
  warnings="$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
  # One line a paragraph, plain ASCII, single spaces: the help texts must be found in it.
  page="$(groff -man -Tascii -P -cbou -rLL=20000n "$man_page" 2>/dev/null | tr -s ' ')"
  for sub in "" $subcommands; do
    # shellcheck disable=SC2086 # no subcommand: the main --help
    help="$("$command" $sub --help)"
    while IFS= read -r name; do
      grep -qF -- "$name" <<<"$page" || fail "the man page lacks ${sub:+$sub }$name"
    done < <(options_of <<<"$help")
    # Each text beside an option, positional or subcommand, and every line of
    # running text (the description, the footer's paragraphs).
    while IFS= read -r text; do
      [ -n "$text" ] || continue
      grep -qF -- "$text" <<<"$page" || fail "the man page lacks the text of ${sub:-deploycore}: $text"
    done < <(sed -n -e '/^Usage: /d' -e '/^[A-Z][A-Za-z ]*:$/d' -e '/^[^ ]/p' \
      -e 's/^  [^ ].*  \+\([^ ].*\)$/\1/p' -e 's/^   \+\([^ ].*\)$/\1/p' <<<"$help" | tr -s ' ')
  done
else
  echo "groff is not installed: the page's rendering is not checked"
fi
grep -q '^\.TH DEPLOYCORE 1 ' "$man_page" || fail "the man page has no .TH DEPLOYCORE 1 line"

echo "== bash completion"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
touch "$work/Shop.proj" "$work/report.json"
# Prints the completion of a command line whose last word is being typed.
complete_line() {
  (
    cd "$work"
    # shellcheck disable=SC1090
    . "$completion"
    read -r -a COMP_WORDS <<<"$1"
    if [[ "$1" == *" " ]]; then COMP_WORDS+=(""); fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _deploycore
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | sed '/^$/d'
  )
}
expect() { # LINE EXPECTED: the completion is exactly EXPECTED (lines)
  local got
  got="$(complete_line "$1")"
  [ "$got" = "$2" ] || fail "completing '$1' gave [$(tr '\n' ' ' <<<"$got")], not [$(tr '\n' ' ' <<<"$2")]"
}
expect "deploycore " "$(sort <<<"$subcommands")"
expect "deploycore pub" "publish"
expect "deploycore -q tr" "transform"
expect "deploycore --vers" "--version"
expect "deploycore publish --dr" "--dry-run"
expect "deploycore publish Sh" "Shop.proj"
expect "deploycore publish Shop.proj --report rep" "report.json"
expect "deploycore publish Shop.proj --model " "$(printf '%s\n' Shop.proj report.json)"
expect "deploycore publish Shop.proj -c " ""
expect "deploycore publish Shop.proj -j " ""
expect "deploycore transform a.config b.deploy -o rep" "report.json"
# After the subcommand: its own options and the levels, which may follow it.
for sub in $subcommands; do
  expect "deploycore $sub -" "$({ "$command" "$sub" --help | options_of
    grep -vx -- --version <<<"$main_options"; } | sort -u)"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the man page and the completion agree with --help"
