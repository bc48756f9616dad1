// Compares our own implementation of the shell path functions with Shlwapi
// over a large table of paths: drives, UNC shares, `\`-rooted and relative
// paths, "." and ".." steps, doubled and trailing separators, dots in folder
// names and paths near the 260-character limit.
//
// Under Wine some answers of Shlwapi differ from the documented behaviour that
// the emulation follows; WineDeviations() lists them, and they are skipped only
// when the test runs under Wine. On Windows every answer is compared.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell_path.h"
#include "platform/shell_path_emulation.h"

namespace platform {
namespace {

/// `prefix`, `count` letters a, then `suffix`: the long paths of the tables.
std::string Long(std::string prefix, std::size_t count, const char* suffix = "") {
  // Long("C:\\", 256) has 3 + 256 = 259 characters, the most that a buffer of MAX_PATH holds
  // beside the terminator; a count of 257 is the first one too long.
  prefix.append(count, 'a');
  prefix.append(suffix);
  return prefix;
}

// The ntdll of Wine exports this name and that of Windows does not, so its presence tells the two
// apart.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

/// What one call gave: its result and the text it left.
struct Answer {
  // A bool as 0 or 1, an offset for "ext", and a fixed 0 for the functions that return nothing.
  long result = 0;
  std::string text;
  bool operator==(const Answer& other) const {
    return result == other.result && text == other.text;
  }
};

/// A buffer far larger than MAX_PATH, so that a call writing too much shows as
/// a differing text rather than as a crash.
class Buffer {
 public:
  // The filler is not zero, so a call that forgets its terminator shows as a text running on into
  // "#". The copy takes size() + 1 bytes to bring the terminator along, so a text must stay below
  // 4096 characters.
  explicit Buffer(const std::string& text = "") : bytes_(4096, '#') {
    std::memcpy(bytes_.data(), text.c_str(), text.size() + 1);
  }
  char* data() { return bytes_.data(); }
  // Reads up to the first terminator; whatever a call wrote behind it is not compared.
  std::string text() const { return std::string(bytes_.data()); }

 private:
  std::vector<char> bytes_;
};

/// The ten functions of one implementation.
struct Functions {
  // Both tables below fill these members by position. Several share a signature, such as
  // renameExtension, append and addExtension, so a swapped pair would compile and compare the
  // wrong functions.
  bool (*stripToRoot)(char*);
  void (*stripPath)(char*);
  const char* (*findExtension)(const char*);
  bool (*relativePathTo)(char*, const char*, std::uint32_t, const char*, std::uint32_t);
  bool (*canonicalize)(char*, const char*);
  char* (*combine)(char*, const char*, const char*);
  bool (*renameExtension)(char*, const char*);
  bool (*append)(char*, const char*);
  bool (*addExtension)(char*, const char*);
  void (*removeExtension)(char*);
};

const Functions kShlwapi = {shell::StripToRoot,     shell::StripPath,    shell::FindExtension,
                            shell::RelativePathTo,  shell::Canonicalize, shell::Combine,
                            shell::RenameExtension, shell::Append,       shell::AddExtension,
                            shell::RemoveExtension};
const Functions kEmulated = {emulated::StripToRoot,     emulated::StripPath,
                             emulated::FindExtension,   emulated::RelativePathTo,
                             emulated::Canonicalize,    emulated::Combine,
                             emulated::RenameExtension, emulated::Append,
                             emulated::AddExtension,    emulated::RemoveExtension};

/// One call to compare: the function's short name, its text arguments (the
/// attributes of RelativePathTo as "1" for a folder, "0" for a file).
struct Probe {
  // One of the short names that RunProbe tests for: root, strip, remove, ext, canon, rename, add,
  // append, combine or rel.
  std::string function;
  std::vector<std::string> args;
};

// Runs one probe on either implementation, with a fresh buffer for each call so that no text is
// carried over. A name that matches no branch falls through to RelativePathTo, which reads four
// arguments, so a new function needs its own branch before that.
Answer RunProbe(const Functions& f, const Probe& probe) {
  const auto& a = probe.args;
  const std::string& fn = probe.function;
  if (fn == "root") {
    Buffer buffer(a[0]);
    const long result = f.stripToRoot(buffer.data());
    return {result, buffer.text()};
  }
  if (fn == "strip" || fn == "remove") {
    Buffer buffer(a[0]);
    (fn == "strip" ? f.stripPath : f.removeExtension)(buffer.data());
    return {0, buffer.text()};
  }
  if (fn == "ext") {
    const char* extension = f.findExtension(a[0].c_str());
    // The pointer becomes an offset, which can be compared between runs: C:\a\b.txt gives 6 and
    // ".txt".
    return {static_cast<long>(extension - a[0].c_str()), extension};
  }
  if (fn == "canon") {
    Buffer out;
    const long result = f.canonicalize(out.data(), a[0].c_str());
    // After a failure just the failure is compared, not what the call left in the buffer. The same
    // holds for "rel" below.
    return {result, result ? out.text() : ""};
  }
  if (fn == "rename" || fn == "add" || fn == "append") {
    Buffer buffer(a[0]);
    const auto call = fn == "rename" ? f.renameExtension : fn == "add" ? f.addExtension : f.append;
    const long result = call(buffer.data(), a[1].c_str());
    return {result, buffer.text()};
  }
  if (fn == "combine") {
    Buffer out;
    // The returned pointer is reduced to success or failure, as each run has its own buffer.
    // Unlike "canon", the text counts even after a failure, so both implementations must leave the
    // same one.
    const long result = f.combine(out.data(), a[0].c_str(), a[1].c_str()) != nullptr;
    return {result, out.text()};
  }
  Buffer out;  // "rel"
  const long result = f.relativePathTo(out.data(), a[0].c_str(), a[1] == "1" ? 16 : 128,
                                       a[2].c_str(), a[3] == "1" ? 16 : 128);
  return {result, result ? out.text() : ""};
}

/// What the text forms (emulated::text), which the path operations use, give
/// for a probe whose Shlwapi call succeeded; absent for the functions that
/// have no text form.
std::optional<Answer> RunTextProbe(const Probe& probe) {
  namespace text = emulated::text;
  const auto& a = probe.args;
  const std::string& fn = probe.function;
  if (fn == "root") {
    const auto root = text::StripToRoot(a[0]);
    // A path without a root gives 0 and an empty text, which cannot match a Shlwapi call that
    // succeeded.
    return Answer{root ? 1 : 0, root.value_or("")};
  }
  if (fn == "strip") return Answer{0, text::StripPath(a[0])};
  if (fn == "ext") {
    const std::size_t at = text::FindExtension(a[0]);
    return Answer{static_cast<long>(at), a[0].substr(at)};
  }
  // This form and RenameExtension return plain text and cannot report a failure, so the result is
  // set to 1. That fits because the caller asks only about probes where Shlwapi succeeded.
  if (fn == "canon") return Answer{1, text::Canonicalize(a[0])};
  if (fn == "rename") return Answer{1, text::RenameExtension(a[0], a[1])};
  // A missing text becomes result 0, so a text form that refuses what Shlwapi accepted shows up as
  // a mismatch.
  const auto given = [](const std::optional<std::string>& result) {
    return Answer{result ? 1 : 0, result.value_or("")};
  };
  if (fn == "append") return given(text::Append(a[0], a[1]));
  if (fn == "combine") return given(text::Combine(a[0], a[1]));
  if (fn == "rel") {
    return given(text::RelativePathTo(a[0], a[1] == "1" ? 16 : 128, a[2], a[3] == "1" ? 16 : 128));
  }
  // "add" and "remove" end here and are compared through their buffer forms alone.
  return std::nullopt;
}

/// Single paths of every shape.
std::vector<std::string> SamplePaths() {
  // Each path goes through the five functions of one argument and, with every entry of
  // kExtensions, through "rename" and "add". A new path thus adds 5 + 2 * 5 = 15 probes.
  return {
      // Drives.
      "C:\\",
      "C:\\a",
      "C:\\a\\",
      "C:\\a\\b.txt",
      "c:\\Proj\\Web.Config",
      "C:\\a\\b\\",
      "C:\\a\\\\b",
      "C:\\a\\b\\\\",
      "C:",
      "C:foo",
      "C:foo\\bar",
      "C:.txt",
      "c:/a/b",
      "Z:\\tmp\\x.tar.gz",
      // UNC shares.
      "\\\\server\\share\\dir\\file.txt",
      "\\\\server\\share\\",
      "\\\\server\\share",
      "\\\\server\\",
      "\\\\server",
      "\\\\",
      "\\\\server\\share\\..\\x",
      "\\\\server\\..\\x",
      "\\\\.\\x",
      "\\\\..",
      // Rooted at `\`: the POSIX-style paths of the library.
      "\\",
      "\\a",
      "\\a\\b",
      "\\home\\u\\proj\\bin\\a.dll",
      "\\home\\u\\proj\\",
      "\\home\\u\\proj\\.deploy\\debug\\web\\",
      "\\home\\u\\p.d\\readme",
      "\\..\\b",
      "\\a\\..\\b",
      "\\home\\u\\proj\\.\\bin\\..\\web.config",
      // Relative.
      "",
      "a",
      "a\\b",
      "b.txt",
      ".\\bin\\a.dll",
      ".\\a",
      "bin\\*.dll",
      "a\\.\\",
      "a/b",
      "a/b/",
      // Dots.
      "A:\\name_1\\.\\name_2\\..\\name_3",
      "A:\\name_1\\..\\name_2\\.\\name_3",
      "A:\\name_1\\name_2\\.\\name_3\\..\\name_4",
      "A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..",
      "C:\\..",
      "C:\\a\\..",
      "C:\\a\\..\\..\\b",
      "C:\\a\\b\\..\\",
      "C:\\a\\b\\.\\",
      "C:..",
      "C:.",
      "C:\\a\\\\..\\b",
      "C:\\a..\\b",
      "C:\\a.\\b",
      "C:\\a\\.hidden\\b",
      "x:\\.\\.\\y",
      "C:\\.",
      "C:\\a\\.",
      ".",
      "..",
      ".\\",
      "..\\",
      "..\\a",
      "a\\..",
      "a\\..\\b",
      "C:\\a\\...\\b",
      "C:\\a\\..b",
      // Extensions.
      "C:\\a.b\\readme",
      "archive.tar.gz",
      ".gitignore",
      "file.",
      "my file.txt",
      "file.t x",
      "a.b/c",
      "a.b:c",
      "dir.x\\",
      "a..b",
      "C:\\a\\web.config.deploy",
      // Near the 260-character limit.
      Long("C:\\", 255),
      Long("C:\\", 256),
      Long("C:\\", 257),
      Long("C:\\", 250, ".txt"),
      Long("C:\\", 252),
      Long("C:\\", 253),
      Long("\\", 258),
      Long("\\", 259),
      Long("C:\\x\\", 300, ".txt"),
      Long("C:\\x\\..\\", 252),
  };
}

/// Folders for Combine, Append and RelativePathTo.
std::vector<std::string> SampleFolders() {
  // Many folders come with and without a final backslash, since joining and the common prefix
  // treat the two differently. The last four are 253, 254, 259 and 260 characters long, to put
  // joined paths on both sides of the limit.
  return {
      "C:\\p\\",
      "C:\\p",
      "C:\\proj\\src\\",
      "c:\\PROJ",
      "C:\\",
      "C:",
      "C:foo",
      "D:\\lib\\x\\",
      "\\\\srv\\sh\\p\\",
      "\\\\srv\\sh",
      "\\",
      "\\h",
      "\\home\\u\\proj\\",
      "\\home\\u\\proj",
      "\\home\\u\\other\\",
      "\\home\\u\\proj\\.deploy\\debug\\web",
      "\\home\\u\\proj\\bin\\sub\\",
      "a\\b",
      "rel\\dir\\",
      "",
      "C:\\a\\\\b",
      "C:\\p.d\\q",
      Long("C:\\", 250),
      Long("C:\\", 250, "\\"),
      Long("C:\\", 256),
      Long("C:\\", 257),
  };
}

/// Second arguments of Combine and Append.
std::vector<std::string> SampleFiles() {
  // "bbbbb" and "bbbbbb" probe the limit exactly: behind the folder of 253 characters, a backslash
  // and five letters make 259, which fits, and six make 260, which does not. The long names
  // starting with a backslash do the same behind a bare drive: 2 + 257 = 259 and 2 + 258 = 260.
  return {
      "bin\\a.dll",
      ".\\bin\\a.dll",
      "bin\\*.dll",
      "x\\",
      "x\\\\y",
      "..\\x",
      "",
      "D:\\x\\y",
      "\\x\\y",
      "\\",
      "\\\\srv\\sh\\x",
      "C:foo",
      "\\home\\u\\other\\x.txt",
      "web.config",
      "bbbbb",
      "bbbbbb",
      Long("\\", 256),
      Long("\\", 257),
      Long("C:\\", 256),
      Long("C:\\", 257),
  };
}

/// Targets for RelativePathTo, beside the folders.
std::vector<std::string> SampleTargets() {
  return {
      "C:\\p\\bin\\a.dll",
      "C:\\proj\\src\\x\\",
      "c:\\Proj\\Src",
      "C:\\pr\\",
      "C:\\",
      "D:\\lib\\",
      "\\\\srv\\sh\\p\\q\\",
      "\\\\other\\sh\\x",
      "\\h\\bin\\",
      "\\home\\u\\proj\\bin\\",
      "\\home\\u\\proj\\bin\\a.dll",
      "\\home\\u\\proj\\",
      "\\home\\u\\other\\x\\",
      "\\tmp\\x\\",
      "a\\b\\c\\",
      "x\\y",
      "",
      Long("C:\\x\\", 254),
      Long("C:\\p\\", 254),
  };
}

// The empty entry reaches the default extension of "add"; "txt" lacks its dot and ".a.b" has two.
const std::vector<std::string> kExtensions = {".txt", ".config.deploy", "", "txt", ".a.b"};

// Builds every combination of the tables. The 26 folders and 20 files give 26 * 20 * 2 = 1040
// probes, and the 26 folders against 45 targets with four flag pairs give 26 * 45 * 4 = 4680.
std::vector<Probe> AllProbes() {
  std::vector<Probe> probes;
  for (const auto& path : SamplePaths()) {
    for (const char* function : {"root", "strip", "ext", "canon", "remove"}) {
      probes.push_back({function, {path}});
    }
    for (const auto& extension : kExtensions) {
      probes.push_back({"rename", {path, extension}});
      probes.push_back({"add", {path, extension}});
    }
  }
  const std::vector<std::string> folders = SampleFolders();
  for (const auto& folder : folders) {
    for (const auto& file : SampleFiles()) {
      probes.push_back({"combine", {folder, file}});
      probes.push_back({"append", {folder, file}});
    }
  }
  std::vector<std::string> targets = SampleTargets();
  // The folders serve as targets as well, so each is also compared with itself and with its
  // parents and siblings in the list.
  targets.insert(targets.end(), folders.begin(), folders.end());
  for (const auto& from : folders) {
    for (const auto& to : targets) {
      // Both flags are varied because a file as the starting point is measured from its folder,
      // while a folder is measured from itself.
      for (const char* fromIsDirectory : {"1", "0"}) {
        for (const char* toIsDirectory : {"1", "0"}) {
          probes.push_back({"rel", {from, fromIsDirectory, to, toIsDirectory}});
        }
      }
    }
  }
  return probes;
}

/// A kind of answer in which Wine's Shlwapi departs from the documented
/// behaviour (or, where the documentation is silent, from the Windows rule the
/// emulation keeps).
struct WineDeviation {
  // Printed when the deviation is not seen any more, so it should say what differs.
  const char* why;
  // Sees the probe and not the answers. Whatever it accepts is not checked under Wine at all, so
  // it should match as few probes as it can.
  std::function<bool(const Probe&)> applies;
};

// Matches one exact probe, with the number and order of its arguments, so that neighbouring paths
// are still compared.
bool Is(const Probe& probe, const char* function, const std::vector<std::string>& args) {
  return probe.function == function && probe.args == args;
}

// True for "C:foo", but not for the bare "C:", which has only two characters, nor for "C:foo\bar",
// which has a backslash.
bool IsDriveRelativeName(const std::string& path) {
  return path.size() > 2 && path[1] == ':' && path.find('\\') == std::string::npos;
}

// The order matters: the first entry that applies takes the probe and its count. From \h to a
// target of 260 characters, for example, the entry on MAX_PATH is counted and not the later one on
// \h, so a broad entry placed early can leave a later one unseen and fail the test.
std::vector<WineDeviation> WineDeviations() {
  return {
      {"PathAddExtension adds \".exe\" for an empty extension; Wine adds nothing",
       [](const Probe& p) { return p.function == "add" && p.args[1].empty(); }},
      {"\"..\" steps that climb above the start leave the root \"\\\" (PathAppend of "
       "\"..\\path1\\path2\" and \"path3\" gives \"\\path1\\path2\\path3\"); Wine keeps them",
       [](const Probe& p) {
         return Is(p, "canon", {".."}) || Is(p, "canon", {"..\\"}) || Is(p, "canon", {"..\\a"}) ||
                Is(p, "combine", {"", "..\\x"}) || Is(p, "append", {"", "..\\x"});
       }},
      {"\".\" alone is no path and leaves the root \"\\\"; Wine keeps \".\" or gives \"\"",
       [](const Probe& p) { return Is(p, "canon", {"."}) || Is(p, "canon", {".\\"}); }},
      {"a final \".\" step goes with its backslash (C:\\a\\. is C:\\a); Wine keeps it",
       [](const Probe& p) { return Is(p, "canon", {"C:\\."}) || Is(p, "canon", {"C:\\a\\."}); }},
      {"only \".\" and \"..\" are steps; Wine also climbs for \"..b\" and \"...\"",
       [](const Probe& p) {
         return Is(p, "canon", {"C:\\a\\...\\b"}) || Is(p, "canon", {"C:\\a\\..b"});
       }},
      {"Wine's PathCanonicalize leaves stale text of an earlier call for a\\..",
       [](const Probe& p) { return Is(p, "canon", {"a\\.."}); }},
      {"\"\\\\server\\\" is no root (PathIsRoot); Wine takes it for one",
       [](const Probe& p) {
         return Is(p, "root", {"\\\\server\\"}) || Is(p, "canon", {"\\\\server\\..\\x"});
       }},
      {"undocumented: a UNC path reduced to \"\\\\\" becomes \"\\\" (as \\\\.. does under Wine "
       "too); Wine keeps \"\\\\\" as it is",
       [](const Probe& p) { return Is(p, "canon", {"\\\\"}); }},
      {"undocumented: joining a folder without a root and the bare root \"\\\" leaves nothing "
       "and fails; Wine gives \"\\\"",
       [](const Probe& p) {
         // The two folders are named outright, so other folders without a root, such as the empty
         // one, are still compared.
         return p.function == "combine" && p.args[1] == "\\" &&
                (p.args[0] == "a\\b" || p.args[0] == "rel\\dir\\");
       }},
      {"a path of MAX_PATH characters or more is refused by PathRelativePathTo; Wine cuts it "
       "short, or writes an unterminated text",
       [](const Probe& p) {
         // Arguments 0 and 2 are the two paths, 1 and 3 their folder flags. In the tables only
         // Long("C:\\", 257), with 260 characters, gets this far.
         return p.function == "rel" && (p.args[0].size() >= 260 || p.args[2].size() >= 260);
       }},
      {"the common prefix of \\h and \\h\\bin is \\h, so the path begins with \".\\\"; Wine "
       "counts a two-character prefix as a drive and climbs one step",
       [](const Probe& p) { return p.function == "rel" && p.args[0] == "\\h"; }},
      {"from a drive-relative file (C:foo) the relative path starts at the drive; Wine reads "
       "past the end of the text and climbs one step",
       [](const Probe& p) {
         // A flag of "0" means that the start is a file; the same name taken as a folder is still
         // compared.
         return p.function == "rel" && p.args[1] == "0" && IsDriveRelativeName(p.args[0]);
       }},
      {"PathFindNextComponent ends a step at its first backslash, so a doubled backslash in the "
       "from folder counts one step more; Wine's takes \"\\\\\" for one separator",
       [](const Probe& p) { return p.function == "rel" && p.args[0] == "C:\\a\\\\b"; }},
  };
}

/// The text with long runs of one character shortened to "a{254}".
std::string Shorten(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i]) ++run;
    if (run >= 10) {
      shown.push_back(text[i]);
      shown.append(1, '{').append(std::to_string(run)).append(1, '}');
    } else {
      shown.append(text, i, run);
    }
    i += run;
  }
  return shown;
}

// Gives the function and its arguments with bars between, as in rename|C:\a|.txt.
std::string Show(const Probe& probe) {
  std::string shown = probe.function;
  for (const auto& argument : probe.args) shown.append(1, '|').append(Shorten(argument));
  return shown;
}

std::string Show(const Answer& answer) {
  std::string shown = std::to_string(answer.result);
  shown.append(" \"").append(Shorten(answer.text)).append(1, '"');
  return shown;
}

// Each probe runs on Shlwapi and on the emulation. Under Wine a listed deviation takes it out of
// the comparison; otherwise the two answers must be equal, and where Shlwapi succeeded on short
// paths the text form must agree too.
TEST(ShellPathDifferential, EmulationAnswersAsShlwapiDoes) {
  const std::vector<Probe> probes = AllProbes();
  const std::vector<WineDeviation> deviations =
      RunningUnderWine() ? WineDeviations() : std::vector<WineDeviation>();
  // Runs parallel to deviations, index by index; both are empty on Windows.
  std::vector<int> deviationsSeen(deviations.size(), 0);
  int compared = 0;
  int comparedTexts = 0;
  for (const auto& probe : probes) {
    const Answer real = RunProbe(kShlwapi, probe);
    const Answer ours = RunProbe(kEmulated, probe);
    bool excused = false;
    for (std::size_t i = 0; i < deviations.size() && !excused; ++i) {
      if (!deviations[i].applies(probe)) continue;
      excused = true;
      // Counted only if the answers really differ: an entry whose probes all agree by now stays at
      // 0 and fails at the end.
      if (!(ours == real)) ++deviationsSeen[i];
    }
    // Skips the text forms as well, since they are held against the same Shlwapi answer.
    if (excused) continue;
    ++compared;
    if (!(ours == real)) {
      // Records the failure and goes on, so that one run lists every mismatch.
      ADD_FAILURE() << "MISMATCH " << Show(probe) << " => Shlwapi " << Show(real) << " ; emulated "
                    << Show(ours);
    }
    // The text forms, which take paths of any length, answer as Shlwapi does
    // wherever its call succeeds on paths under MAX_PATH.
    const bool underTheLimit = std::all_of(probe.args.begin(), probe.args.end(),
                                           [](const std::string& arg) { return arg.size() < 260; });
    // "strip" returns nothing and has a fixed result of 0, so it has to be named to count as a
    // success.
    const bool succeeded = real.result != 0 || probe.function == "strip";
    const std::optional<Answer> text =
        underTheLimit && succeeded ? RunTextProbe(probe) : std::nullopt;
    if (!text) continue;
    ++comparedTexts;
    if (!(*text == real)) {
      ADD_FAILURE() << "TEXT MISMATCH " << Show(probe) << " => Shlwapi " << Show(real)
                    << " ; text form " << Show(*text);
    }
  }
  // The two floors keep the test from passing on almost nothing, should the tables shrink or the
  // deviations excuse too much.
  EXPECT_GT(compared, 3000);
  EXPECT_GT(comparedTexts, 1500);
  // Each listed deviation must still be seen, or it hides nothing and should go.
  for (std::size_t i = 0; i < deviations.size(); ++i) {
    EXPECT_GT(deviationsSeen[i], 0) << "not seen any more: " << deviations[i].why;
  }
}

}  // namespace
}  // namespace platform
