#!/usr/bin/env python3
"""Fails on an #include that runs up the layers of src/.

    check_layers.py SRC_DIR     checks the tree, names every upward include
    check_layers.py --self-test runs the checker on small fixture trees

The layers, lowest first (a layer includes only itself and what is below):

    platform <- util <- messages, files <- configtransform <- target
             <- destination <- deployer <- tools, tests, bench

messages and files stand side by side: neither includes the other. Only the
C interface of the deployer includes the exported header "deployer.h".
"""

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


def violations(src_dir):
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


# The self-test: (file in a fixture tree, its include, passes?).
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


def self_test():
    failures = 0
    for file_name, included, passes in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            path = pathlib.Path(root, file_name)
            path.parent.mkdir(parents=True)
            line = included if included.startswith("<") else f'"{included}"'
            path.write_text(f"#include <string>\n  #  include {line}\n", encoding="utf-8")
            found = violations(root)
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {file_name} including "{included}": expected '
                  f'{"no finding" if passes else "a finding"}, got {found}')
    print(f"{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases as expected")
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
