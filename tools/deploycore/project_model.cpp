#include "project_model.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "command_files.h"
#include "platform/native_path.h"

namespace deploycore::cli {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::NativeSeparators;

namespace {

/// A JSON pointer to a member: "/targets" + "web" is "/targets/web".
std::string PointerTo(const std::string& parent, std::string_view key) {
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

/// Reads the parts of a model file, stopping at the first fault, which it
/// describes with the JSON pointer of the value.
class ModelReader {
 public:
  std::string error;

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
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string item;
      if (!text(value[i], pointer + "/" + std::to_string(i), item)) return false;
      out.push_back(std::move(item));
    }
    return true;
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
    for (const auto& [key, member] : value.items()) {
      if (key != "targets") return fault(PointerTo("", key), "unknown key (known: targets)");
    }
    const auto targets = value.find("targets");
    if (targets == value.end()) return true;
    if (!targets->is_object()) {
      return fault("/targets", "expected an object of targets by name, " + Found(*targets));
    }
    for (const auto& [name, member] : targets->items()) {
      ProjectModel::Target target;
      if (!this->target(member, PointerTo("/targets", name), target)) return false;
      out.emplace(name, std::move(target));
    }
    return true;
  }

  bool target(const json& value, const std::string& pointer, ProjectModel::Target& out) {
    if (!value.is_object()) return fault(pointer, "expected an object, " + Found(value));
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
      if (!ok) return false;
    }
    return true;
  }

  bool fault(const std::string& pointer, const std::string& what) {
    error = (pointer.empty() ? std::string("/") : pointer) + ": " + what;
    return false;
  }
};

/// The parse error's own words, without the library's tag: "parse error at
/// line 3, column 5: syntax error while parsing ...".
std::string ParseErrorText(const char* what) {
  std::string text(what);
  if (!text.empty() && text.front() == '[') {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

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
    const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    line += quote ? "\"" + argument + "\"" : argument;
  }
  return line;
}

ProjectModel::ProjectModel(fs::path projectDir) : _ProjectDir(std::move(projectDir)) {}

fs::path ProjectModel::DefaultFileOf(const fs::path& projectFile) {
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
    error = reader.error;
    return false;
  }
  _Targets = std::move(targets);
  return true;
}

bool ProjectModel::load(const fs::path& file, std::string& error) {
  std::string reason;
  const std::optional<std::string> text = ReadInputFile(file.string(), reason);
  if (!text) {
    error = file.string() + ": can not be read: " + reason;
    return false;
  }
  if (!parse(*text, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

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
  const std::optional<std::string> folder = baseFolderOf(target);
  return folder ? filesBelow(fs::path(*folder)) : std::vector<std::string>{};
}

std::vector<std::string> ProjectModel::buildResultOf(
    const std::optional<std::string>& target) const {
  std::vector<std::string> files;
  if (const Target* described = find(target)) {
    for (const std::string& file : described->buildResult) files.push_back(NativeSeparators(file));
  }
  return files;
}

const TargetCommand* ProjectModel::commandOf(const std::optional<std::string>& target,
                                             TargetStep step) const {
  const Target* described = find(target);
  if (described == nullptr) return nullptr;
  const std::optional<TargetCommand>& command =
      step == TargetStep::Prepare ? described->prepare : described->finalize;
  return command ? &*command : nullptr;
}

std::vector<std::string> ProjectModel::filesBelow(const fs::path& folder) const {
  std::vector<std::string> files;
  // What the library is handed to find out that it cannot take it.
  std::vector<std::string> unreadable;
  const fs::path assets = (folder / ".assets").lexically_normal();
  const fs::path deployFolder = (_ProjectDir / ".deploy").lexically_normal();
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(current, error);
    // A subfolder that cannot be read is handed on as a folder (a trailing
    // separator), so that the library, reading it, says that it cannot and
    // keeps what was published from it.
    if (error && current != folder) {
      unreadable.push_back(current.lexically_relative(folder).string() + "/");
      continue;
    }
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
      const fs::path path = it->path().lexically_normal();
      std::error_code statusError;
      if (it->is_directory(statusError)) {
        // The assets folder is a rule of its own; the destination never
        // deploys itself; a link to a folder is not walked.
        if (path != assets && path != deployFolder && !it->is_symlink(statusError)) {
          pending.push_back(path);
        }
        continue;
      }
      if (!it->is_regular_file(statusError)) continue;
      const std::string name = path.lexically_relative(folder).string();
      std::string ownName = path.filename().string();
      if (ownName.find('\\') == std::string::npos) {
        files.push_back(name);
      } else {
        // A name holding a backslash (POSIX) cannot be handed on as it is:
        // the library would read two steps. As a pattern with ? in their
        // place its listing finds the file, and says that it cannot name it.
        std::replace(ownName.begin(), ownName.end(), '\\', '?');
        unreadable.push_back(path.parent_path().lexically_relative(folder).string() + "/" +
                             ownName);
      }
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(unreadable.begin(), unreadable.end());
  // Those first: the library takes the outcome of the last name for the
  // rule's, and they give no file.
  unreadable.insert(unreadable.end(), files.begin(), files.end());
  return unreadable;
}

}  // namespace deploycore::cli
