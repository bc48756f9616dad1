#!/usr/bin/env python3
"""Runs the README's tutorial: every shell block after a `<!-- tutorial -->`
line, in order, in one shell, with the given deploycore first on the PATH.
The plain block after a shell block shows what it prints: each of its lines
must be among the lines that block printed, `...` standing for any text and
/tmp/tmp.Q3xk for the folder the tutorial made.

A C block after `<!-- FILE -->` must be a run of lines of FILE (relative to
the README's folder), so the README shows a source as it is.

    readme_tutorial_test.py README DEPLOYCORE
"""
import os
import re
import subprocess
import sys
import tempfile

MARKER = "<!-- tutorial -->"
SHOWN_FOLDER = "/tmp/tmp.Q3xk"


def read_blocks(readme):
    """The tutorial's (script, shown lines) pairs; shown is None without a block."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    blocks, at = [], 0

    def fence(start, info):
        if start >= len(lines) or lines[start] != "```" + info:
            return None, start
        end = lines.index("```", start + 1)
        return lines[start + 1:end], end + 1

    while at < len(lines):
        if lines[at] != MARKER:
            at += 1
            continue
        script, at = fence(at + 1, "sh")
        if script is None:
            sys.exit(f"README line {at + 1}: no ```sh block after {MARKER}")
        probe = at
        while probe < len(lines) and not lines[probe].strip():
            probe += 1
        shown, after = fence(probe, "")
        if shown is not None:
            at = after
        blocks.append((script, shown))
    return blocks


def check_quoted_sources(readme):
    """Each C block after a `<!-- FILE -->` line, as a run of FILE's lines."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    quoted = 0
    for at, line in enumerate(lines[:-1]):
        found = re.fullmatch(r"<!-- (\S+\.c) -->", line)
        if not found or lines[at + 1] != "```c":
            continue
        end = lines.index("```", at + 2)
        block = "\n".join(lines[at + 2:end])
        path = os.path.join(os.path.dirname(os.path.abspath(readme)), found.group(1))
        if block not in open(path, encoding="utf-8").read():
            sys.exit(f"README line {at + 1}: the block differs from {found.group(1)}")
        quoted += 1
    if quoted == 0:
        sys.exit("README quotes no source")


def pattern(shown_line):
    parts = [re.escape(part) for part in shown_line.split("...")]
    text = ".*".join(parts).replace(re.escape(SHOWN_FOLDER), r"\S*/tmp\.\w+")
    return re.compile("^" + text + "$")


def main():
    readme, deploycore = sys.argv[1], os.path.abspath(sys.argv[2])
    check_quoted_sources(readme)
    blocks = read_blocks(readme)
    if len(blocks) < 4:
        sys.exit(f"only {len(blocks)} tutorial blocks in {readme}")
    with tempfile.TemporaryDirectory(prefix="readme-tutorial.") as work:
        # Each block's output ends with a line of its own, so one shell runs them all.
        script = ["set -euo pipefail"]
        for number, (lines, _) in enumerate(blocks):
            script += lines + [f"echo '@@ block {number} done'"]
        env = dict(os.environ, TMPDIR=work, PATH=os.path.dirname(deploycore) + os.pathsep + os.environ["PATH"])
        env.pop("CI", None)
        run = subprocess.run(["bash", "-c", "\n".join(script)], cwd=work, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = run.stdout.replace("\r", "")
        print(output)
        if run.returncode != 0:
            sys.exit(f"the tutorial ended with exit code {run.returncode}")
        printed = output.split("\n")
        failed = False
        start = 0
        for number, (_, shown) in enumerate(blocks):
            end = printed.index(f"@@ block {number} done", start)
            actual = printed[start:end]
            start = end + 1
            for line in shown or []:
                if line == "...":
                    continue
                if not any(pattern(line).match(got) for got in actual):
                    print(f"block {number + 1} did not print: {line}")
                    failed = True
        if failed:
            sys.exit("the README shows what the tutorial does not print")
    print("readme_tutorial: every block ran and printed what the README shows")


if __name__ == "__main__":
    main()
