#!/usr/bin/env python3
"""Fails on an #include that runs up the layers of src/, and on a platform
conditional outside src/platform.

    check_layers.py ROOT        checks the project at ROOT, names every finding
    check_layers.py --self-test runs the checker on small fixture trees

The layers, lowest first (a layer includes only itself and what is below):

    platform <- util <- messages, files <- configtransform <- target
             <- destination <- deployer <- tools, tests, bench

messages and files stand side by side: neither includes the other. Only the
C interface of the deployer includes the exported header "deployer.h".

src/platform is the only code that asks which operating system it is built
for: its posix/ and win32/ folders implement one interface each, and the build
picks one. Elsewhere an #if, #ifdef, #ifndef or #elif on an operating system's
macro (_WIN32, WIN32, __linux__, ...) is a finding, except in the export and
calling-convention macros of the C interface (include/deployer.h,
src/deployer/c_interface.cpp) and in tests (*_test.cpp), which may skip a case
by platform. bench/ and examples/ are not checked: a benchmark program and
the example host are programs of their own, not the product, and may call the
operating system themselves (the example host loads the library as any host
does).
"""

import os

import pathlib
import re
import sys
import tempfile

# Each layer and the layers its files may include, itself included.
_BELOW = {
    "platform": set(),
    "util": {"platform"},
    "messages": {"platform", "util"},
    "files": {"platform", "util"},
    "configtransform": {"platform", "util", "messages", "files"},
    "target": {"platform", "util", "messages", "files", "configtransform"},
    "destination": {"platform", "util", "messages", "files", "configtransform", "target"},
    "deployer": {"platform", "util", "messages", "files", "configtransform", "target",
                 "destination"},
}
ALLOWED = {layer: below | {layer} for layer, below in _BELOW.items()}

# The tests of a layer may drive it through the layer above it, as the
# driver does (the target tests run their targets through a platform
# destination); their test program links that layer too.
TEST_REACH = {"target": {"destination"}}

# The exported header of the C interface, and the one file that includes it.
EXPORT_HEADER = "deployer.h"
EXPORT_HEADER_USERS = {"deployer/c_interface.cpp", "deployer/c_interface.h"}

# A quoted include, or the exported header in angle brackets (a quoted one in
# src/deployer would find the driver's own deployer.h first).
_INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<(deployer\.h)>)', re.MULTILINE)
_SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def is_test_file(relative):
    name = relative.name
    return name.endswith("_test.cpp") or "_test_support" in name or relative.parts[1:2] == (
        "testing",)


def violations(root):
    """Every finding in the project at `root`: upward includes below its src/,
    then platform conditionals in its sources."""
    root = pathlib.Path(root)
    return include_violations(root / "src") + conditional_violations(root)


def include_violations(src_dir):
    """Every upward include below `src_dir`, as 'file: "include" (reason)'."""
    src_dir = pathlib.Path(src_dir)
    found = []
    for path in sorted(src_dir.rglob("*")):
        if not path.is_file() or path.suffix not in _SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(src_dir)
        layer = relative.parts[0]
        if layer not in ALLOWED:
            found.append(f"{relative.as_posix()}: not in a known layer")
            continue
        allowed = set(ALLOWED[layer])
        if is_test_file(relative):
            allowed |= TEST_REACH.get(layer, set())
        text = path.read_text(encoding="utf-8", errors="replace")
        for quoted, angled in _INCLUDE.findall(text):
            included = quoted or angled
            reason = _upward(relative, included, allowed)
            if reason:
                found.append(f'{relative.as_posix()}: "{included}" ({reason})')
    return found


def _upward(relative, included, allowed):
    """Why `included` may not stand in `relative`; None when it may."""
    if included == EXPORT_HEADER:
        if relative.as_posix() in EXPORT_HEADER_USERS:
            return None
        return "only the C interface includes the exported header"
    target = included.split("/", 1)[0] if "/" in included else None
    if target is None:
        return "names no layer folder"
    if target not in ALLOWED:
        return f"{target} is no layer below {relative.parts[0]}"
    if target not in allowed:
        return f"{target} lies above {relative.parts[0]}"
    return None


# Top folders of the project whose sources are not checked for platform
# conditionals: build trees, the shared third-party sources, and the
# benchmarks and the example host (programs of their own, not the product).
UNCHECKED_FOLDERS = {"build", "third_party", "bench", "examples"}
# The files outside src/platform that may branch on the platform: the
# exported header's calling convention and the C interface's export macro.
EXPORT_MACRO_FILES = {"include/deployer.h", "src/deployer/c_interface.cpp"}
_PLATFORM_MACROS = ("_WIN32", "_WIN64", "WIN32", "WIN64", "__MINGW32__", "__MINGW64__",
                    "__CYGWIN__", "__linux__", "__linux", "__unix__", "__unix", "__APPLE__")
_CONDITIONAL = re.compile(r"[ \t]*#[ \t]*(?:if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)")
_PLATFORM_MACRO = re.compile(r"\b(?:" + "|".join(_PLATFORM_MACROS) + r")\b")


def may_branch_on_platform(relative):
    posix = relative.as_posix()
    return (posix.startswith("src/platform/") or posix in EXPORT_MACRO_FILES or
            re.search(r"_test\.(?:cpp|c)$", relative.name) is not None)


def conditional_violations(root):
    """Every platform conditional below `root` outside the places that may
    have one, as 'file:line: condition (reason)'."""
    root = pathlib.Path(root)
    found = []
    for folder, subfolders, files in os.walk(root):
        if pathlib.Path(folder) == root:
            subfolders[:] = [name for name in subfolders
                             if name not in UNCHECKED_FOLDERS and not name.startswith(".")]
        subfolders.sort()
        for name in sorted(files):
            path = pathlib.Path(folder, name)
            relative = path.relative_to(root)
            if path.suffix not in _SOURCE_SUFFIXES or may_branch_on_platform(relative):
                continue
            found += _conditionals_in(relative, path.read_text(encoding="utf-8", errors="replace"))
    return found


def _conditionals_in(relative, text):
    found = []
    lines = text.splitlines()
    number = 0
    while number < len(lines):
        first = number
        directive = lines[number]
        # A directive continued with a backslash is one line.
        while directive.endswith("\\") and number + 1 < len(lines):
            number += 1
            directive = directive[:-1] + " " + lines[number]
        number += 1
        match = _CONDITIONAL.match(directive)
        if match and _PLATFORM_MACRO.search(match.group(1).split("//", 1)[0]):
            found.append(f"{relative.as_posix()}:{first + 1}: {' '.join(directive.split())} "
                         "(a platform conditional outside src/platform)")
    return found


# The self-test: (file in a fixture tree below src/, its include, passes?).
SELF_TEST_CASES = [
    ("util/a.cpp", "platform/file_system.h", True),
    ("util/a.cpp", "util/text.h", True),
    ("platform/a.cpp", "util/text.h", False),
    ("platform/xml/a.cpp", "messages/create_message.h", False),
    ("messages/a.cpp", "files/file_item.h", False),
    ("files/a.cpp", "messages/create_message.h", False),
    ("configtransform/a.cpp", "messages/create_message.h", True),
    ("configtransform/a.cpp", "target/deploy_target.h", False),
    ("target/a.cpp", "configtransform/config_transform_node.h", True),
    ("target/a.cpp", "destination/platform_destination.h", False),
    ("target/a.cpp", "deployer/deployer.h", False),
    ("target/a_test.cpp", "destination/platform_destination.h", True),
    ("target/a_test.cpp", "deployer/deployer.h", False),
    ("files/a_test.cpp", "target/deploy_target.h", False),
    ("destination/a.cpp", "target/deploy_target.h", True),
    ("destination/a.cpp", "deployer/deployer.h", False),
    ("deployer/a.cpp", "destination/platform_destination.h", True),
    ("deployer/a.cpp", "tools/deploycore/commands.h", False),
    ("deployer/c_interface.cpp", "deployer.h", True),
    ("messages/a.cpp", "deployer.h", False),
    ("messages/a.h", "<deployer.h>", False),
    ("deployer/c_interface.cpp", "<deployer.h>", True),
    ("platform/a.cpp", "<sys/stat.h>", True),
    ("util/a.h", "text.h", False),
    ("gadgets/a.cpp", "platform/file_system.h", False),
]


# The self-test of the platform conditionals: (file in a fixture project,
# its preprocessor line, passes?).
CONDITIONAL_CASES = [
    ("tools/deploycore/a.cpp", "#if defined(_WIN32)", False),
    ("tools/deploycore/a.cpp", "#ifdef _WIN32", False),
    ("tools/deploycore/a.h", "#  ifndef WIN32", False),
    ("tools/deploycore/a.cpp", "#if !defined(_WIN32) && defined(NDEBUG)", False),
    ("tools/deploycore/a.cpp", "#if defined(NDEBUG) || \\\n    defined(_WIN32)", False),
    ("src/util/a.cpp", "#elif defined(__linux__)", False),
    ("src/deployer/a.cpp", "#if defined(_WIN32)", False),
    ("src/util/a_test_support.h", "#ifdef _WIN32", False),
    ("tests/host_library.cpp", "#ifdef _WIN32", False),
    ("fuzz/a.cpp", "#if defined(__APPLE__)", False),
    ("src/platform/native_path.h", "#if defined(_WIN32)", True),
    ("src/platform/win32/a.cpp", "#ifdef WIN32", True),
    ("src/deployer/c_interface.cpp", "#if defined(_WIN32)", True),
    ("include/deployer.h", "#if defined(_WIN32)", True),
    ("src/destination/a_test.cpp", "#if !defined(_WIN32)", True),
    ("tests/a_test.cpp", "#ifdef _WIN32", True),
    ("bench/a.cpp", "#if !defined(_WIN32)", True),
    ("examples/host/a.c", "#if defined(_WIN32)", True),
    ("tools/deploycore/a.cpp", "#endif  // _WIN32", True),
    ("tools/deploycore/a.cpp", "#if defined(NDEBUG)  // as on _WIN32", True),
    ("tools/deploycore/a.cpp", "#ifndef WIN32_LEAN_AND_MEAN", True),
    ("tools/deploycore/a.txt", "#ifdef _WIN32", True),
]


def _fixture_finds(file_name, text):
    with tempfile.TemporaryDirectory() as root:
        path = pathlib.Path(root, file_name)
        path.parent.mkdir(parents=True)
        path.write_text(text, encoding="utf-8")
        return violations(root)


def self_test():
    failures = 0
    for file_name, included, passes in SELF_TEST_CASES:
        line = included if included.startswith("<") else f'"{included}"'
        found = _fixture_finds(f"src/{file_name}", f"#include <string>\n  #  include {line}\n")
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {file_name} including "{included}": expected '
                  f'{"no finding" if passes else "a finding"}, got {found}')
    for file_name, directive, passes in CONDITIONAL_CASES:
        found = _fixture_finds(file_name, f"#include <string>\n{directive}\nint a;\n#endif\n")
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {file_name} with "{directive}": expected '
                  f'{"no finding" if passes else "a finding"}, got {found}')
    total = len(SELF_TEST_CASES) + len(CONDITIONAL_CASES)
    print(f"{total - failures} of {total} cases as expected")
    return 1 if failures else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    found = violations(arguments[0])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
