#!/usr/bin/env python3
"""Fails on an #include that runs up the layers of src/, on a layer table of
docs/building.md that differs from the build's, and on a platform conditional
outside src/platform.

    check_layers.py ROOT        checks the project at ROOT, names every finding
    check_layers.py --self-test runs the checker on small fixture trees

The layers are the dc_module calls of src/CMakeLists.txt, lowest first: each
layer is the folder of its DIRS, and builds on the layers its DEPS name, which
must come before it. A file includes only from its own layer and the layers
it builds on, directly or through others; a test of a layer (*_test.cpp,
*_test_support*, platform/testing/) also from those its TEST_DEPS name, which
must come before it too. docs/building.md shows the same layers in a table
headed "| Layer | Builds on |". Only the C interface of the deployer includes
the exported header "deployer.h".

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

# Where the layers are declared, and where they are described.
LAYERS_FILE = "src/CMakeLists.txt"
LAYERS_DOC = "docs/building.md"
LAYER_TABLE_HEADER = "| Layer | Builds on |"

_MODULE_CALL = re.compile(r"\bdc_module\s*\(([^)]*)\)")
_MODULE_KEYWORDS = {"NAME", "DIRS", "DEPS", "PRIVATE_DEPS", "EXCLUDE", "TEST_DEPS"}


class Layers:
    """The layers of a CMakeLists.txt, lowest first: `order` their folders,
    `deps` and `test_deps` the folders each builds on directly, and
    `findings` what is wrong with the list itself."""

    def __init__(self, cmake_text):
        self.order = []
        self.deps = {}
        self.test_deps = {}
        self.findings = []
        folder_of = {}
        text = re.sub(r"#[^\n]*", "", cmake_text)
        for call in _MODULE_CALL.finditer(text):
            fields = {}
            keyword = None
            for token in call.group(1).split():
                if token in _MODULE_KEYWORDS:
                    keyword = token
                    fields.setdefault(keyword, [])
                elif keyword:
                    fields[keyword].append(token)
            name = (fields.get("NAME") or ["?"])[0]
            folders = {d.split("/", 1)[0] for d in fields.get("DIRS", []) if not d.startswith("$")}
            if len(folders) != 1:
                self.findings.append(f"{LAYERS_FILE}: {name} is not one folder of src/ "
                                     f"({', '.join(sorted(folders)) or 'none'})")
                continue
            folder = folders.pop()
            self.order.append(folder)
            for field, into in (("DEPS", self.deps), ("TEST_DEPS", self.test_deps)):
                into[folder] = set()
                for dep in fields.get(field, []):
                    if not dep.startswith("dc_"):
                        continue  # a library from outside (threads, pugixml)
                    if dep not in folder_of:
                        self.findings.append(
                            f"{LAYERS_FILE}: {name} names {dep} in its {field}, which is no "
                            f"layer listed before it (the layers are listed lowest first)")
                        continue
                    into[folder].add(folder_of[dep])
            folder_of[name] = folder

    def below(self, folder, with_tests=False):
        """The layers that `folder` builds on, directly or not."""
        found = set()
        waiting = list(self.deps.get(folder, set()))
        if with_tests:
            waiting += self.test_deps.get(folder, set())
        while waiting:
            layer = waiting.pop()
            if layer not in found:
                found.add(layer)
                waiting += self.deps.get(layer, set())
        return found

    def allowed(self, folder, with_tests=False):
        return self.below(folder, with_tests) | {folder}

    def table(self):
        """The table docs/building.md shows, row by row."""
        rows = [LAYER_TABLE_HEADER, "|---|---|"]
        for folder in self.order:
            builds_on = [f"`{dep}/`" for dep in reversed(self.order) if dep in self.deps[folder]]
            rows.append(f"| `{folder}/` | {', '.join(builds_on) or 'nothing'} |")
        return rows


def read_layers(root):
    path = pathlib.Path(root, LAYERS_FILE)
    if not path.is_file():
        layers = Layers("")
        layers.findings.append(f"{LAYERS_FILE}: not found")
        return layers
    return Layers(path.read_text(encoding="utf-8", errors="replace"))


def doc_violations(root, layers):
    """A finding when the layer table of docs/building.md is not the build's."""
    path = pathlib.Path(root, LAYERS_DOC)
    lines = path.read_text(encoding="utf-8").splitlines() if path.is_file() else []
    if LAYER_TABLE_HEADER not in lines:
        return [f'{LAYERS_DOC}: no layer table (a table headed "{LAYER_TABLE_HEADER}")']
    start = lines.index(LAYER_TABLE_HEADER)
    written = [" ".join(line.split()) for line in lines[start:]]
    end = next((i for i, line in enumerate(written) if not line.startswith("|")), len(written))
    expected = layers.table()
    if written[:end] == expected:
        return []
    return [f"{LAYERS_DOC}:{start + 1}: the layer table differs from the layers of "
            f"{LAYERS_FILE}; it should read:\n" + "\n".join(expected)]


# The exported header of the C interface, and the one file that includes it.
EXPORT_HEADER = "deployer.h"
EXPORT_HEADER_USERS = {"deployer/c_interface.cpp", "deployer/c_interface.h"}

# A quoted include, or the exported header in angle brackets (as the C
# interface includes it: from the include path, never beside the includer).
_INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<(deployer\.h)>)', re.MULTILINE)
_SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def is_test_file(relative):
    name = relative.name
    return name.endswith("_test.cpp") or "_test_support" in name or relative.parts[1:2] == (
        "testing",)


def violations(root):
    """Every finding in the project at `root`: its list of layers, upward
    includes below its src/, its layer table, then platform conditionals in
    its sources."""
    root = pathlib.Path(root)
    layers = read_layers(root)
    return (layers.findings + include_violations(root / "src", layers) +
            doc_violations(root, layers) + conditional_violations(root))


def include_violations(src_dir, layers):
    """Every upward include below `src_dir`, as 'file: "include" (reason)'."""
    src_dir = pathlib.Path(src_dir)
    found = []
    for path in sorted(src_dir.rglob("*")):
        if not path.is_file() or path.suffix not in _SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(src_dir)
        layer = relative.parts[0]
        if layer not in layers.order:
            found.append(f"{relative.as_posix()}: not in a known layer")
            continue
        allowed = layers.allowed(layer, with_tests=is_test_file(relative))
        text = path.read_text(encoding="utf-8", errors="replace")
        for quoted, angled in _INCLUDE.findall(text):
            included = quoted or angled
            reason = _upward(relative, included, allowed, layers)
            if reason:
                found.append(f'{relative.as_posix()}: "{included}" ({reason})')
    return found


def _upward(relative, included, allowed, layers):
    """Why `included` may not stand in `relative`; None when it may."""
    if included == EXPORT_HEADER:
        if relative.as_posix() in EXPORT_HEADER_USERS:
            return None
        return "only the C interface includes the exported header"
    target = included.split("/", 1)[0] if "/" in included else None
    if target is None:
        return "names no layer folder"
    if target not in layers.order:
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


# The self-test: (file in a fixture tree below src/, its include, passes?),
# with the project's own list of layers.
SELF_TEST_CASES = [
    ("util/a.cpp", "platform/file_system.h", True),
    ("util/a.cpp", "util/text.h", True),
    ("platform/a.cpp", "util/text.h", False),
    ("platform/xml/a.cpp", "messages/create_message.h", False),
    ("messages/a.cpp", "files/file_item.h", False),
    ("messages/a.cpp", "util/text.h", False),
    ("files/a.cpp", "util/text.h", True),
    ("util/a.cpp", "messages/create_message.h", False),
    ("files/a.cpp", "messages/create_message.h", False),
    ("configtransform/a.cpp", "messages/create_message.h", True),
    ("configtransform/a.cpp", "target/deploy_target.h", False),
    ("configtransform/a.cpp", "files/file_item.h", False),
    ("target/a.cpp", "files/file_item.h", True),
    ("target/a.cpp", "configtransform/config_transform_node.h", True),
    ("target/a.cpp", "destination/platform_destination.h", False),
    ("target/a.cpp", "deployer/deployer_driver.h", False),
    ("target/a_test.cpp", "destination/platform_destination.h", False),
    ("destination/a_test.cpp", "target/deploy_target.h", True),
    ("deployer/a.cpp", "util/text.h", True),
    ("target/a_test.cpp", "deployer/deployer_driver.h", False),
    ("files/a_test.cpp", "target/deploy_target.h", False),
    ("destination/a.cpp", "target/deploy_target.h", True),
    ("destination/a.cpp", "deployer/deployer_driver.h", False),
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


# The self-test of the list of layers and its table: (what the case shows,
# the list, the list the table is made from (None: no table), a file below
# src/ and its include or None, passes?).
_TWO = "dc_module(NAME dc_low DIRS low)\ndc_module(NAME dc_high DIRS high DEPS dc_low)\n"
_THREE = ("dc_module(NAME dc_base DIRS base)\ndc_module(NAME dc_low DIRS low DEPS dc_base)\n"
          "dc_module(NAME dc_high DIRS high DEPS dc_low Threads::Threads TEST_DEPS dc_base)\n")
LAYER_CASES = [
    ("two layers and their table", _TWO, _TWO, None, True),
    ("no table", _TWO, None, None, False),
    ("a table without a layer", _TWO, "dc_module(NAME dc_low DIRS low)\n", None, False),
    ("a table of other layers", _TWO, _TWO.replace("DEPS dc_low", ""), None, False),
    ("a layer built on one listed after it",
     "dc_module(NAME dc_high DIRS high DEPS dc_low)\ndc_module(NAME dc_low DIRS low)\n",
     "dc_module(NAME dc_high DIRS high)\ndc_module(NAME dc_low DIRS low)\n", None, False),
    ("a layer's tests linking the layer above",
     _TWO.replace("DIRS low)", "DIRS low TEST_DEPS dc_high)"), _TWO, None, False),
    ("a layer of two folders", _TWO.replace("DIRS low", "DIRS low other/x"),
     _TWO.replace("DIRS low", "DIRS low other/x"), None, False),
    ("an include from below", _THREE, _THREE, ("high/a.cpp", "low/x.h"), True),
    ("an include from below the layer below", _THREE, _THREE, ("high/a.cpp", "base/x.h"), True),
    ("an include from above", _THREE, _THREE, ("low/a.cpp", "high/x.h"), False),
    ("a test including from above", _THREE, _THREE, ("low/a_test.cpp", "high/x.h"), False),
    ("a test including from what its TEST_DEPS name",
     _THREE.replace("dc_module(NAME dc_low DIRS low DEPS dc_base)",
                    "dc_module(NAME dc_low DIRS low)"),
     _THREE.replace("dc_module(NAME dc_low DIRS low DEPS dc_base)",
                    "dc_module(NAME dc_low DIRS low)"), ("high/a_test.cpp", "base/x.h"), True),
    ("a file including what only the tests' TEST_DEPS name",
     _THREE.replace("dc_module(NAME dc_low DIRS low DEPS dc_base)",
                    "dc_module(NAME dc_low DIRS low)"),
     _THREE.replace("dc_module(NAME dc_low DIRS low DEPS dc_base)",
                    "dc_module(NAME dc_low DIRS low)"), ("high/a.cpp", "base/x.h"), False),
]

_PROJECT_ROOT = pathlib.Path(__file__).resolve().parent.parent


def _fixture_finds(files, layers_text=None, table_from=None):
    """The findings in a fixture project of `files` (name: text), with the
    list of layers `layers_text` (the project's own unless told) and a layer
    table made from `table_from` (the same list unless told; "" for none)."""
    if layers_text is None:
        layers_text = (_PROJECT_ROOT / LAYERS_FILE).read_text(encoding="utf-8")
    if table_from is None:
        table_from = layers_text
    with tempfile.TemporaryDirectory() as root:
        files = dict(files)
        files[LAYERS_FILE] = layers_text
        if table_from:
            files[LAYERS_DOC] = "# Layers\n\n" + "\n".join(Layers(table_from).table()) + "\n"
        for file_name, text in files.items():
            path = pathlib.Path(root, file_name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        return violations(root)


def self_test():
    failures = 0
    for file_name, included, passes in SELF_TEST_CASES:
        line = included if included.startswith("<") else f'"{included}"'
        found = _fixture_finds({f"src/{file_name}": f"#include <string>\n  #  include {line}\n"})
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {file_name} including "{included}": expected '
                  f'{"no finding" if passes else "a finding"}, got {found}')
    for file_name, directive, passes in CONDITIONAL_CASES:
        found = _fixture_finds({file_name: f"#include <string>\n{directive}\nint a;\n#endif\n"})
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {file_name} with "{directive}": expected '
                  f'{"no finding" if passes else "a finding"}, got {found}')
    for what, layers_text, table_from, include, passes in LAYER_CASES:
        files = {}
        if include:
            files[f"src/{include[0]}"] = f'#include "{include[1]}"\n'
        found = _fixture_finds(files, layers_text, table_from or "")
        if (not found) != passes:
            failures += 1
            print(f'FAILED: {what}: expected {"no finding" if passes else "a finding"}, '
                  f'got {found}')
    total = len(SELF_TEST_CASES) + len(CONDITIONAL_CASES) + len(LAYER_CASES)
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
