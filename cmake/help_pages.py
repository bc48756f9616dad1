#!/usr/bin/env python3
"""Writes the man page and the bash completion of deploycore from its --help.

    help_pages.py COMMAND MAN_PAGE COMPLETION [RUNNER...]

Both are made from what the built command prints for --help and for each
subcommand's --help, so they say what the command says and cannot drift from
it. RUNNER runs the command (an emulator), if any.
"""

import re
import subprocess
import sys


class Entry:
    """One line of a help section: names, the value it takes, what it does."""

    def __init__(self, head, text):
        self.head = head  # "-c,--configuration TEXT", "PROJECT_FILE TEXT REQUIRED"
        self.text = text
        words = head.split(" ")
        self.names = words[0].split(",")
        rest = words[1:]
        # A value's type comes first, in capitals (TEXT, UINT:UINT in [1 - 256]);
        # flags show none, or only what they exclude or need.
        self.value = rest[0] if rest and re.fullmatch(r"[A-Z][A-Z0-9_:]*", rest[0]) else None
        if self.value == "REQUIRED":
            self.value = None
        self.notes = " ".join(rest)

    @property
    def is_option(self):
        return self.names[0].startswith("-")


class Help:
    """A --help text, read back into its parts."""

    def __init__(self, text):
        lines = text.rstrip("\n").split("\n")
        usage_at = next(i for i, line in enumerate(lines) if line.startswith("Usage: "))
        self.description = " ".join(line.strip() for line in lines[:usage_at])
        self.usage = lines[usage_at][len("Usage: "):]
        self.sections = []  # (heading, [Entry])
        self.footer = []  # paragraphs, each a list of lines
        paragraphs = split_paragraphs(lines[usage_at + 1:])
        at = 0
        while at < len(paragraphs) and is_section(paragraphs[at]):
            self.sections.append((paragraphs[at][0][:-1], read_entries(paragraphs[at][1:])))
            at += 1
        self.footer = paragraphs[at:]

    def entries(self, heading):
        for name, entries in self.sections:
            if name == heading:
                return entries
        return []


def split_paragraphs(lines):
    paragraphs, current = [], []
    for line in lines:
        if line.strip():
            current.append(line.rstrip())
        elif current:
            paragraphs.append(current)
            current = []
    if current:
        paragraphs.append(current)
    return paragraphs


def is_section(paragraph):
    """A heading ("Options:") over entries indented by two spaces."""
    return (re.fullmatch(r"[A-Z][A-Za-z ]*:", paragraph[0]) is not None and len(paragraph) > 1
            and all(line.startswith("  ") for line in paragraph[1:]))


def read_entries(lines):
    """Entries start two spaces in; the name column and the text are parted by
    two spaces or more, and a text that does not fit follows on lines of its own."""
    entries = []
    for line in lines:
        if not line.startswith("   "):
            head, _, text = line.strip().partition("  ")
            entries.append(Entry(head, text.strip()))
        elif entries:
            more = line.strip()
            entries[-1].text = (entries[-1].text + " " + more).strip()
    return entries


def run_help(runner, command, *arguments):
    result = subprocess.run(runner + [command, *arguments, "--help"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, check=False)
    if result.returncode != 0 or not result.stdout:
        sys.exit("help_pages: %s --help failed (%d): %s" %
                 (" ".join([command, *arguments]), result.returncode, result.stderr))
    return Help(result.stdout.replace("\r\n", "\n"))


# --- the man page ----------------------------------------------------------

def roff(text):
    """Text as roff shows it: backslashes and hyphens escaped (so that options
    can be copied), no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\n".join("\\&" + line if line[:1] in (".", "'") else line
                     for line in text.split("\n"))


def bold_names(entry):
    if not entry.is_option:
        return "\\fI%s\\fR" % roff(entry.names[0])
    names = ", ".join("\\fB%s\\fR" % roff(name) for name in entry.names)
    if entry.value:
        names += " \\fI%s\\fR" % roff(entry.notes.split(" Excludes:")[0].split(" Needs:")[0])
    return names


def entry_notes(entry):
    """What CLI11 says beside the names, besides the value: exclusions, needs."""
    for word in ("Excludes:", "Needs:"):
        at = entry.notes.find(word)
        if at >= 0:
            return " (" + entry.notes[at:] + ")"
    return ""


def man_entries(entries, out):
    for entry in entries:
        out.append(".TP")
        out.append(bold_names(entry))
        out.append(roff(entry.text + entry_notes(entry)))


def man_paragraph(paragraph, out):
    """A footer paragraph: running text, or a heading over indented lines
    (examples) that keep their lines."""
    if len(paragraph) > 1 and all(line.startswith("  ") for line in paragraph[1:]):
        out.append(".PP")
        out.append(roff(paragraph[0]))
        out.append(".RS")
        out.append(".nf")
        out.extend(roff(line[2:]) for line in paragraph[1:])
        out.append(".fi")
        out.append(".RE")
    else:
        out.append(".PP")
        out.append(roff(" ".join(line.strip() for line in paragraph)))


def version_of(runner, command):
    result = subprocess.run(runner + [command, "--version"], stdout=subprocess.PIPE, text=True,
                            check=False)
    words = result.stdout.split()
    return words[1] if len(words) > 1 and result.returncode == 0 else ""


def man_page(main, subcommands, version):
    out = ['.TH DEPLOYCORE 1 "" "deploycore %s" "User Commands"' % roff(version), ".nh"]
    out += [".SH NAME", "deploycore \\- " + roff(main.description[:1].lower() +
                                                 main.description[1:].rstrip("."))]
    out += [".SH SYNOPSIS", ".nf", "\\fBdeploycore\\fR " + roff(main.usage.split(" ", 1)[1])]
    for name, sub in subcommands:
        out.append("\\fBdeploycore %s\\fR %s" % (name, roff(sub.usage.split(" ", 2)[2])))
    out += [".fi", ".SH DESCRIPTION", roff(main.description)]
    shown = []  # the footers' paragraphs shown once, where they first appear
    exit_codes = [p for p in main.footer if p[0].startswith("Exit codes:")]
    for paragraph in main.footer:
        if paragraph not in exit_codes:
            man_paragraph(paragraph, out)
        shown.append(paragraph)
    out.append(".SH OPTIONS")
    man_entries(main.entries("Options"), out)
    out.append(".SH COMMANDS")
    for name, sub in subcommands:
        out.append(".SS " + roff(name))
        out.append(roff(sub.description))
        out += [".PP", "\\fBdeploycore %s\\fR %s" % (name, roff(sub.usage.split(" ", 2)[2]))]
        for heading, entries in sub.sections:
            out += [".PP", roff(heading) + ":", ".RS"]
            man_entries(entries, out)
            out.append(".RE")
        for paragraph in sub.footer:
            if paragraph not in shown:
                man_paragraph(paragraph, out)
                shown.append(paragraph)
    if exit_codes:
        out.append(".SH EXIT STATUS")
        for paragraph in exit_codes:
            man_paragraph(paragraph, out)
    return "\n".join(out) + "\n"


# --- bash completion -------------------------------------------------------

def words_of(entries):
    names = [name for entry in entries if entry.is_option for name in entry.names]
    return " ".join(name for at, name in enumerate(names) if name not in names[:at])


def value_words(entries, kind):
    """Options taking a value: a file where their text speaks of one, else
    nothing to offer (a configuration name, a number)."""
    return " ".join(name for entry in entries if entry.is_option and entry.value
                    and ("file" in entry.text.lower()) == (kind == "file")
                    for name in entry.names)


def completion(main, subcommands):
    main_options = main.entries("Options")
    # -v, -d, -q may follow the subcommand too; --version only comes first.
    levels = [entry for entry in main_options if "--version" not in entry.names]
    cases, files, plain = [], [], []
    for name, sub in subcommands:
        entries = sub.entries("Options") + levels
        cases.append("    %s) options='%s' ;;" % (name, words_of(entries)))
        if value_words(entries, "file"):
            files.append("    %s:%s) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "
                         "\"$cur\")); return ;;" % (name, value_words(entries, "file").replace(
                             " ", "|%s:" % name)))
        if value_words(entries, "other"):
            plain.append("    %s:%s) return ;;" % (name, value_words(entries, "other").replace(
                " ", "|%s:" % name)))
    names = " ".join(name for name, _ in subcommands)
    return """# bash completion for deploycore, made from its --help when it was built.
_deploycore() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="" command="" options="" i
  [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case " %(names)s " in
    *" ${COMP_WORDS[i]} "*) command="${COMP_WORDS[i]}"; break ;;
    esac
  done
  if [ -z "$command" ]; then
    if [[ "$cur" == -* ]]; then
      COMPREPLY=($(compgen -W '%(main)s' -- "$cur"))
    else
      COMPREPLY=($(compgen -W '%(names)s' -- "$cur"))
    fi
    return
  fi
  case "$command:$prev" in
%(files)s
%(plain)s
  esac
  case "$command" in
%(cases)s
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _deploycore deploycore
""" % {"names": names, "main": words_of(main_options), "files": "\n".join(files),
       "plain": "\n".join(plain), "cases": "\n".join(cases)}


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    command, man_file, completion_file = sys.argv[1:4]
    runner = sys.argv[4:]
    top = run_help(runner, command)
    subcommands = [(entry.names[0], run_help(runner, command, entry.names[0]))
                   for entry in top.entries("Subcommands")]
    if not subcommands:
        sys.exit("help_pages: %s --help lists no subcommands" % command)
    with open(man_file, "w", encoding="utf-8") as out:
        out.write(man_page(top, subcommands, version_of(runner, command)))
    with open(completion_file, "w", encoding="utf-8") as out:
        out.write(completion(top, subcommands))


if __name__ == "__main__":
    main()
