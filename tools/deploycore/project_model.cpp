#include "project_model.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "command_files.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "shown_text.h"
#include "utf8_path.h"
#include "util/parallel_slices.h"
#include "util/worker_pool.h"

namespace deploycore::cli {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::NativeSeparators;

namespace {

/// A JSON pointer to a member: "/targets" + "web" is "/targets/web".
std::string PointerTo(const std::string& parent, std::string_view key) {
  // The pointer syntax reserves ~ and /, so a target named a/b becomes /targets/a~1b. Going
  // character by character keeps the ~ of an escape from being escaped again.
  std::string pointer = parent + "/";
  for (char c : key) {
    if (c == '~') {
      pointer += "~0";
    } else if (c == '/') {
      pointer += "~1";
    } else {
      pointer += c;
    }
  }
  return pointer;
}

std::string Found(const json& value) { return std::string("found ") + value.type_name(); }

/// Reads the parts of a model file, going on past a fault so that every one
/// is told, each with the JSON pointer of its value.
class ModelReader {
 public:
  struct Fault {
    std::string pointer;
    std::string what;
  };
  std::vector<Fault> errors;

  bool text(const json& value, const std::string& pointer, std::string& out) {
    if (!value.is_string()) return fault(pointer, "expected a string, " + Found(value));
    out = value.get<std::string>();
    return holdsNoNul(out, pointer);
  }

  /// JSON may spell a NUL (\u0000), which no path or argument can hold: the
  /// text would be cut short there and name another file.
  bool holdsNoNul(const std::string& value, const std::string& pointer) {
    if (value.find('\0') == std::string::npos) return true;
    return fault(pointer, "the text holds a NUL character, which no file name or argument can");
  }

  bool texts(const json& value, const std::string& pointer, std::vector<std::string>& out) {
    if (!value.is_array()) return fault(pointer, "expected a list of strings, " + Found(value));
    bool ok = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string item;
      if (text(value[i], pointer + "/" + std::to_string(i), item)) {
        out.push_back(std::move(item));
      } else {
        ok = false;
      }
    }
    return ok;
  }

  bool command(const json& value, const std::string& pointer, TargetCommand& out) {
    if (value.is_string()) {
      out.shellText = value.get<std::string>();
      if (!holdsNoNul(out.shellText, pointer)) return false;
      if (out.shellText.find_first_not_of(" \t\r\n") == std::string::npos) {
        return fault(pointer, "the command is empty");
      }
      return true;
    }
    if (!value.is_array()) {
      return fault(pointer,
                   "expected a command: a string for the shell, or a list of a program "
                   "and its arguments; " +
                       Found(value));
    }
    if (!texts(value, pointer, out.arguments)) return false;
    if (out.arguments.empty() || out.arguments.front().empty()) {
      return fault(pointer, "the command has no program");
    }
    return true;
  }

  /// The whole model file: an object with the targets by name.
  bool document(const json& value, std::unordered_map<std::string, ProjectModel::Target>& out) {
    if (!value.is_object()) return fault("", "expected an object, " + Found(value));
    bool ok = true;
    for (const auto& [key, member] : value.items()) {
      if (key != "targets") ok = fault(PointerTo("", key), "unknown key (known: targets)");
    }
    const auto targets = value.find("targets");
    if (targets == value.end()) return ok;
    if (!targets->is_object()) {
      return fault("/targets", "expected an object of targets by name, " + Found(*targets));
    }
    for (const auto& [name, member] : targets->items()) {
      ProjectModel::Target target;
      if (this->target(member, PointerTo("/targets", name), target)) {
        out.emplace(name, std::move(target));
      } else {
        ok = false;
      }
    }
    return ok;
  }

  bool target(const json& value, const std::string& pointer, ProjectModel::Target& out) {
    if (!value.is_object()) return fault(pointer, "expected an object, " + Found(value));
    bool all = true;
    for (const auto& [key, member] : value.items()) {
      const std::string at = PointerTo(pointer, key);
      bool ok = true;
      if (key == "baseFolder") {
        ok = text(member, at, out.baseFolder.emplace());
        if (ok && out.baseFolder->empty()) ok = fault(at, "the folder is empty");
      } else if (key == "sourceFiles") {
        ok = texts(member, at, out.sourceFiles.emplace());
      } else if (key == "buildResult") {
        ok = texts(member, at, out.buildResult);
      } else if (key == "prepare") {
        ok = command(member, at, out.prepare.emplace());
      } else if (key == "finalize") {
        ok = command(member, at, out.finalize.emplace());
      } else {
        ok = fault(at,
                   "unknown key (known: baseFolder, sourceFiles, buildResult, prepare, "
                   "finalize)");
      }
      all = all && ok;
    }
    return all;
  }

  bool fault(const std::string& pointer, const std::string& what) {
    errors.push_back({pointer, what});
    return false;
  }
};

/// Where each value of a well-formed JSON text begins, by its JSON pointer,
/// so that a fault found in the parsed document can name its line too.
class ValuePlaces {
 public:
  explicit ValuePlaces(std::string_view text) : _Text(text) { value(""); }

  /// "line 3, column 28" (columns in characters), or "" for a pointer not seen.
  std::string placeOf(const std::string& pointer) const {
    const auto found = _Offsets.find(pointer);
    if (found == _Offsets.end()) return "";
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < found->second; ++i) {
      const auto byte = static_cast<unsigned char>(_Text[i]);
      if (byte == '\n') {
        ++line;
        column = 1;
      } else if ((byte & 0xC0) != 0x80) {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

 private:
  bool more() const { return _At < _Text.size(); }
  char peek() const { return more() ? _Text[_At] : '\0'; }
  void skipSpace() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++_At;
  }

  /// A string at `_At` (its opening quote), its escapes decoded.
  std::string string() {
    std::string decoded;
    ++_At;
    while (more() && peek() != '"') {
      char c = _Text[_At++];
      if (c != '\\' || !more()) {
        decoded += c;
        continue;
      }
      c = _Text[_At++];
      switch (c) {
        case 'b':
          decoded += '\b';
          break;
        case 'f':
          decoded += '\f';
          break;
        case 'n':
          decoded += '\n';
          break;
        case 'r':
          decoded += '\r';
          break;
        case 't':
          decoded += '\t';
          break;
        case 'u':
          appendCodePoint(decoded);
          break;
        default:
          decoded += c;
      }
    }
    ++_At;
    return decoded;
  }

  unsigned hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4 && more(); ++i) {
      const char c = _Text[_At++];
      value = value * 16 +
              static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                        ? c - '0'
                                        : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
    }
    return value;
  }

  void appendCodePoint(std::string& out) {
    unsigned code = hex4();
    if (code >= 0xD800 && code < 0xDC00 && _At + 1 < _Text.size() && _Text[_At] == '\\' &&
        _Text[_At + 1] == 'u') {
      _At += 2;
      code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  void value(const std::string& pointer) {
    skipSpace();
    _Offsets[pointer] = _At;  // a repeated key: the last one, as the parser keeps it
    if (peek() == '{') {
      ++_At;
      for (skipSpace(); more() && peek() != '}';) {
        const std::string key = string();
        skipSpace();
        ++_At;  // ':'
        value(PointerTo(pointer, key));
        skipSpace();
        if (peek() == ',') ++_At;
        skipSpace();
      }
      ++_At;
    } else if (peek() == '[') {
      ++_At;
      std::size_t index = 0;
      for (skipSpace(); more() && peek() != ']'; ++index) {
        value(pointer + "/" + std::to_string(index));
        skipSpace();
        if (peek() == ',') ++_At;
        skipSpace();
      }
      ++_At;
    } else if (peek() == '"') {
      string();
    } else {
      while (more() && std::string_view(",]} \t\r\n").find(peek()) == std::string_view::npos) ++_At;
    }
  }

  std::string_view _Text;
  std::size_t _At = 0;
  std::unordered_map<std::string, std::size_t> _Offsets;
};

/// The parse error's own words, without the library's tag: "parse error at
/// line 3, column 5: syntax error while parsing ...".
std::string ParseErrorText(const char* what) {
  std::string text(what);
  // The tag is the bracketed prefix up to the first "] ". A text without one is returned
  // unchanged.
  if (!text.empty() && text.front() == '[') {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// A forward slash counts as a separator on every platform, so a path ending in one does not get a
// second.
std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || (path.back() != '/' && path.back() != fs::path::preferred_separator)) {
    path += static_cast<char>(fs::path::preferred_separator);
  }
  return path;
}

}  // namespace

std::string TargetCommand::describe() const {
  if (usesShell()) return shellText;
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // Quotes keep the argument boundaries visible: the arguments echo, a b and an empty one are
    // shown as echo "a b" "".
    const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    line += quote ? "\"" + argument + "\"" : argument;
  }
  return line;
}

ProjectModel::ProjectModel(fs::path projectDir) : _ProjectDir(std::move(projectDir)) {}

fs::path ProjectModel::DefaultFileOf(const fs::path& projectFile) {
  // The stem drops only the last extension, so Shop.web.proj leads to Shop.web.model.json.
  return projectFile.parent_path() / (projectFile.stem().string() + ".model.json");
}

bool ProjectModel::parse(std::string_view text, std::string& error) {
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    error = ParseErrorText(e.what());
    return false;
  }
  ModelReader reader;
  std::unordered_map<std::string, Target> targets;
  if (!reader.document(document, targets)) {
    const ValuePlaces places(text);
    error.clear();
    for (const ModelReader::Fault& fault : reader.errors) {
      if (!error.empty()) error += '\n';
      error += (fault.pointer.empty() ? std::string("/") : fault.pointer) + ": " + fault.what;
      const std::string place = places.placeOf(fault.pointer);
      if (!place.empty()) error += " (" + place + ")";
    }
    return false;
  }
  _Targets = std::move(targets);
  const std::lock_guard<std::mutex> lock(_WalksLock);
  _Walks.clear();
  return true;
}

bool ProjectModel::load(const fs::path& file, std::string& error) {
  std::string reason;
  const std::optional<std::string> text = ReadInputFile(file.string(), reason);
  if (!text) {
    error = ShownName(file.string()) + ": can not be read: " + reason;
    return false;
  }
  if (!parse(*text, error)) {
    // Each problem on a line of its own, each naming the file.
    const std::string shown = ShownName(file.string()) + ": ";
    std::string named = shown;
    for (const char c : error) {
      named += c;
      if (c == '\n') named += shown;
    }
    error = std::move(named);
    return false;
  }
  return true;
}

// Gives nullptr both for the absent target name and for a target the model file does not describe;
// callers treat the two alike unless they test the name themselves.
const ProjectModel::Target* ProjectModel::find(const std::optional<std::string>& target) const {
  if (!target) return nullptr;
  const auto it = _Targets.find(*target);
  return it == _Targets.end() ? nullptr : &it->second;
}

std::optional<std::string> ProjectModel::baseFolderOf(
    const std::optional<std::string>& target) const {
  if (!target) return std::nullopt;
  const Target* described = find(target);
  const fs::path folder(
      described && described->baseFolder ? NativeSeparators(*described->baseFolder) : *target);
  // Joining with an absolute folder yields that folder alone, so a model may point outside the
  // project. In a project at /p, src/web gives /p/src/web/, and a single dot normalizes to /p/,
  // which already has its separator.
  return WithTrailingSeparator((_ProjectDir / folder).lexically_normal().string());
}

std::vector<std::string> ProjectModel::sourceFilesOf(
    const std::optional<std::string>& target) const {
  const Target* described = find(target);
  if (described && described->sourceFiles) {
    std::vector<std::string> files;
    for (const std::string& file : *described->sourceFiles) files.push_back(NativeSeparators(file));
    return files;
  }
  const std::shared_ptr<const platform::SourceListing> listing = defaultListingOf(target, false);
  std::vector<std::string> files;
  if (!listing) return files;
  files.reserve(listing->names.size());
  for (const std::string& name : listing->names) files.push_back(platform::ToNativePath(name));
  return files;
}

std::shared_ptr<const platform::SourceListing> ProjectModel::sourceListingOf(
    const std::optional<std::string>& target) const {
  return defaultListingOf(target, false);
}

std::shared_ptr<const platform::SourceListing> ProjectModel::handOverSourceListing(
    const std::optional<std::string>& target) const {
  return defaultListingOf(target, true);
}

std::shared_ptr<const platform::SourceListing> ProjectModel::defaultListingOf(
    const std::optional<std::string>& target, bool forget) const {
  const Target* described = find(target);
  if (described && described->sourceFiles) return nullptr;
  const std::optional<std::string> folder = baseFolderOf(target);
  if (!folder) return nullptr;
  const std::lock_guard<std::mutex> lock(_WalksLock);
  const auto kept = _Walks.find(*folder);
  if (kept != _Walks.end()) {
    std::shared_ptr<const platform::SourceListing> listing = kept->second;
    if (forget) _Walks.erase(kept);
    return listing;
  }
  auto listing = std::make_shared<const platform::SourceListing>(filesBelow(PathOf(*folder)));
  if (!forget) _Walks.emplace(*folder, listing);
  return listing;
}

std::vector<std::string> ProjectModel::buildResultOf(
    const std::optional<std::string>& target) const {
  std::vector<std::string> files;
  if (const Target* described = find(target)) {
    for (const std::string& file : described->buildResult) files.push_back(NativeSeparators(file));
  }
  return files;
}

// The pointer leads into the model's own map, so it is valid only until a later successful parse
// replaces the targets.
const TargetCommand* ProjectModel::commandOf(const std::optional<std::string>& target,
                                             TargetStep step) const {
  const Target* described = find(target);
  if (described == nullptr) return nullptr;
  const std::optional<TargetCommand>& command =
      step == TargetStep::Prepare ? described->prepare : described->finalize;
  return command ? &*command : nullptr;
}

namespace {

/// A listed file of a walk: its name below the base folder (a library path
/// text) and, for a file found, its row.
struct WalkedFile {
  std::string name;
  std::optional<platform::ListedFileRow> row;
};

/// A character as it sorts in a native name (on POSIX a `\` is a `/` there).
unsigned char NativeByte(char c) {
  static const char separator = platform::ToNativePath("\\").front();
  return static_cast<unsigned char>(c == '\\' ? separator : c);
}

/// Orders texts as their native forms order.
bool NativeBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return NativeByte(x) < NativeByte(y); });
}

/// Orders folder names as their native forms followed by a separator order.
bool FolderBefore(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (NativeByte(a[i]) != NativeByte(b[i])) return NativeByte(a[i]) < NativeByte(b[i]);
  }
  if (a.size() == b.size()) return false;
  return a.size() < b.size() ? NativeByte('\\') < NativeByte(b[common])
                             : NativeByte(a[common]) < NativeByte('\\');
}

/// One walked folder: its files and its subfolders, each in the order of
/// their own names. A whole path orders as its steps do, a folder's as its
/// name followed by the separator, so these orders, merged folder by folder,
/// give the order of all the native names without one sort of them all.
struct WalkedFolder {
  std::vector<WalkedFile> files;
  std::vector<std::pair<std::string, std::unique_ptr<WalkedFolder>>> subfolders;
  /// The length of this folder's part of the names ("d\" of "d\a.txt").
  std::size_t nameStart = 0;

  void sortOwn() {
    std::sort(files.begin(), files.end(), [this](const WalkedFile& a, const WalkedFile& b) {
      return NativeBefore(std::string_view(a.name).substr(nameStart),
                          std::string_view(b.name).substr(nameStart));
    });
    std::sort(subfolders.begin(), subfolders.end(),
              [](const auto& a, const auto& b) { return FolderBefore(a.first, b.first); });
  }
};

/// A stretch of one folder's files that comes whole in the order of all.
struct FileRun {
  WalkedFolder* folder;
  std::size_t first;
  std::size_t end;
};

/// The runs of `folder` and of all below it, in the order of all names.
void RunsInOrder(WalkedFolder& folder, std::vector<FileRun>& runs) {
  std::size_t file = 0;
  for (auto& [name, subfolder] : folder.subfolders) {
    // The folder's files that come before the subfolder (its name and `\`).
    const std::string key = name + '\\';
    std::size_t end = file;
    while (end < folder.files.size() &&
           NativeBefore(std::string_view(folder.files[end].name).substr(folder.nameStart), key)) {
      ++end;
    }
    if (end > file) runs.push_back({&folder, file, end});
    file = end;
    RunsInOrder(*subfolder, runs);
  }
  if (file < folder.files.size()) runs.push_back({&folder, file, folder.files.size()});
}

}  // namespace

namespace {

/// The library path of a folder, ending with `\`.
std::string LibraryFolder(const fs::path& path) {
  std::string text = platform::FromNativePath(path.lexically_normal().string());
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

/// A walk of a target's base folder through the core's file system, which
/// takes paths of any length and names in any script, in library paths (each
/// folder's ends with `\`).
class BaseFolderWalk {
 public:
  using Pending = std::vector<std::pair<std::string, WalkedFolder*>>;

  BaseFolderWalk(const fs::path& folder, const fs::path& projectDir)
      : _FileSystem(platform::NativeFileSystem()),
        _Base(LibraryFolder(folder)),
        _Assets(LibraryFolder(folder / ".assets")),
        _DeployFolder(LibraryFolder(projectDir / ".deploy")) {}

  /// Walks the tree into `root`, on the threads of `threads`.
  void walk(WalkedFolder& root, ParallelSlices& threads) {
    WorkerPool* const pool = threads.pool();
    if (pool == nullptr) {
      Pending pending{{_Base, &root}};
      while (!pending.empty()) {
        auto [current, walked] = std::move(pending.back());
        pending.pop_back();
        list(current, *walked, pending);
      }
      return;
    }
    // A tree of 100,000 files lists in a fraction of the time on every core.
    // Declared before the group, which waits for its tasks however the scope
    // is left, so that none outlives the walk it runs.
    std::function<void(std::string, WalkedFolder*)> walkBelow;
    TaskGroup group(*pool);
    walkBelow = [&](std::string current, WalkedFolder* walked) {
      Pending subfolders;
      list(current, *walked, subfolders);
      for (auto& [path, node] : subfolders) {
        group.run([&walkBelow, path = std::move(path), node = node]() mutable {
          walkBelow(std::move(path), node);
        });
      }
    };
    group.run([&walkBelow, this, &root] { walkBelow(_Base, &root); });
    group.wait();
  }

  /// What the library is handed to find out that it cannot take it, in the
  /// order of names.
  std::vector<WalkedFile> takeUnreadable() {
    std::sort(_Unreadable.begin(), _Unreadable.end(), [](const WalkedFile& a, const WalkedFile& b) {
      return NativeBefore(a.name, b.name);
    });
    return std::move(_Unreadable);
  }

 private:
  /// The name below the base folder, as the host hands it on.
  std::string relative(const std::string& path) const { return path.substr(_Base.size()); }

  /// One folder's files, its subfolders to walk (made here, each walked into
  /// its own node, so that any thread may take any of them) and its gaps.
  void list(const std::string& current, WalkedFolder& walked, Pending& toWalk) {
    walked.nameStart = current.size() - _Base.size();
    platform::ListingGaps gaps;
    std::vector<platform::DirectoryRow> rows = _FileSystem.listDirectory(current, "D", gaps);
    std::vector<WalkedFile> ungiven;
    // A subfolder that cannot be read is handed on as a folder (a trailing
    // separator), so that the library, reading it, says that it cannot and
    // keeps what was published from it.
    if (gaps.error != 0 && current != _Base) {
      ungiven.push_back({relative(current), std::nullopt});
      rows.clear();
      gaps.unnamable.clear();
    }
    for (platform::DirectoryRow& row : rows) {
      if (row.name == "." || row.name == "..") continue;
      std::string path = current + row.name;
      if (row.attributes.isFolder()) {
        path += '\\';
        if (isWalked(path, row)) {
          walked.subfolders.emplace_back(std::move(row.name), std::make_unique<WalkedFolder>());
          toWalk.emplace_back(std::move(path), walked.subfolders.back().second.get());
        }
        continue;
      }
      walked.files.push_back({relative(path), platform::ListedFileRow::Of(row)});
    }
    // A name holding a backslash (POSIX) cannot be handed on as it is: the
    // library would read two steps. As a pattern with ? in their place its
    // listing finds the file, and says that it cannot name it.
    for (std::string ownName : gaps.unnamable) {
      std::replace(ownName.begin(), ownName.end(), '\\', '?');
      ungiven.push_back({relative(current) + ownName, std::nullopt});
    }
    walked.sortOwn();
    if (!ungiven.empty()) {
      const std::lock_guard<std::mutex> lock(_UnreadableLock);
      _Unreadable.insert(_Unreadable.end(), std::make_move_iterator(ungiven.begin()),
                         std::make_move_iterator(ungiven.end()));
    }
  }

  /// The assets folder is a rule of its own; the destination never deploys
  /// itself; a link to a folder is not walked.
  bool isWalked(const std::string& folderPath, const platform::DirectoryRow& row) const {
    return folderPath != _Assets && folderPath != _DeployFolder && !row.attributes.isLink();
  }

  platform::FileSystem& _FileSystem;
  const std::string _Base;
  const std::string _Assets;
  const std::string _DeployFolder;
  std::vector<WalkedFile> _Unreadable;
  std::mutex _UnreadableLock;
};

/// The walked tree as one listing in the order of all names, the unreadable
/// names first: the library takes the outcome of the last name for the
/// rule's, and they give no file. Moved into place on the threads of `threads`.
platform::SourceListing ListingInOrder(WalkedFolder& root, std::vector<WalkedFile> unreadable,
                                       ParallelSlices& threads) {
  std::vector<FileRun> runs;
  RunsInOrder(root, runs);
  std::size_t count = unreadable.size();
  std::vector<std::size_t> runAt(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runAt[i] = count;
    count += runs[i].end - runs[i].first;
  }
  platform::SourceListing listing;
  listing.names.resize(count);
  listing.rows.resize(count);
  for (std::size_t i = 0; i < unreadable.size(); ++i) {
    listing.names[i] = std::move(unreadable[i].name);
  }
  threads.run(
      runs.size(),
      [&](std::size_t first, std::size_t end) {
        for (std::size_t r = first; r < end; ++r) {
          std::size_t at = runAt[r];
          for (std::size_t i = runs[r].first; i < runs[r].end; ++i, ++at) {
            WalkedFile& file = runs[r].folder->files[i];
            listing.names[at] = std::move(file.name);
            listing.rows[at] = std::move(file.row);
          }
        }
      },
      16);
  return listing;
}

}  // namespace

platform::SourceListing ProjectModel::filesBelow(const fs::path& folder) const {
  // One set of threads for the walk and the listing in order.
  ParallelSlices threads(_Workers > 0 ? _Workers : DefaultWorkerCount());
  BaseFolderWalk walk(folder, _ProjectDir);
  WalkedFolder root;
  walk.walk(root, threads);
  return ListingInOrder(root, walk.takeUnreadable(), threads);
}

}  // namespace deploycore::cli
