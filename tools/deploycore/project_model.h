#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_objects.h"

namespace deploycore::cli {

/// A command of a target's preparation or finalization, as the model file
/// gives it: a list (program and arguments, run without a shell) or a text
/// (run by the system shell: /bin/sh -c on POSIX, cmd.exe /c on Windows).
struct TargetCommand {
  std::vector<std::string> arguments;
  std::string shellText;

  bool usesShell() const { return arguments.empty(); }
  /// The command as one line, for messages.
  std::string describe() const;
};

/// The two per-target steps a host runs around publishing.
enum class TargetStep { Prepare, Finalize };

/// The host's project model: per target its base folder, source files and
/// build result, and its prepare and finalize commands. It comes from a JSON
/// model file; a target the file does not describe, or a project without one,
/// gets the defaults: the base folder is the folder named after the target
/// below the project folder, the source files are every file below that
/// folder (its .assets folder left out), the build result is empty.
///
///   {"targets": {"web": {"baseFolder": "src/web", "sourceFiles": ["index.html"],
///                        "buildResult": ["bin/web.dll"], "prepare": ["make", "web"],
///                        "finalize": "echo done"}}}
class ProjectModel {
 public:
  /// What a model file says about one target; absent members take the defaults.
  struct Target {
    std::optional<std::string> baseFolder;
    std::optional<std::vector<std::string>> sourceFiles;
    std::vector<std::string> buildResult;
    std::optional<TargetCommand> prepare;
    std::optional<TargetCommand> finalize;
  };

  /// A model without a model file, for the project in `projectDir`.
  explicit ProjectModel(std::filesystem::path projectDir);

  /// The model file of a project file unless another is named:
  /// <project file stem>.model.json beside it.
  static std::filesystem::path DefaultFileOf(const std::filesystem::path& projectFile);

  /// Reads the targets from a model file's JSON text; false with `error`
  /// saying where (line and column, or a JSON pointer) and what is wrong:
  /// every problem of a well-formed file, one a line.
  bool parse(std::string_view json, std::string& error);
  /// Reads and parses a model file; each line of the error then begins with
  /// the file.
  bool load(const std::filesystem::path& file, std::string& error);

  /// The target's base folder: absolute, native, ending with a separator;
  /// absent for the absent target name.
  std::optional<std::string> baseFolderOf(const std::optional<std::string>& target) const;
  /// Source files: relative to the base folder, or fully qualified.
  std::vector<std::string> sourceFilesOf(const std::optional<std::string>& target) const;
  /// The default source files (the model file lists none for the target) in
  /// library path texts, with the row the walk read for each file; null for
  /// a target whose files the model file lists, or that has no base folder.
  /// Each base folder is walked once per model, so the check and the
  /// publication that follows it share one walk; handOverSourceListing
  /// gives the walk to its last user and forgets it.
  std::shared_ptr<const platform::SourceListing> sourceListingOf(
      const std::optional<std::string>& target) const;
  std::shared_ptr<const platform::SourceListing> handOverSourceListing(
      const std::optional<std::string>& target) const;
  /// Build results: relative to the project folder, or fully qualified.
  std::vector<std::string> buildResultOf(const std::optional<std::string>& target) const;
  /// The command of a step, or nullptr when the target has none.
  const TargetCommand* commandOf(const std::optional<std::string>& target, TargetStep step) const;

  const std::filesystem::path& projectDir() const { return _ProjectDir; }
  /// The default source files are listed with up to `workers` threads (0:
  /// one per core); the answer is the same for any count.
  void useWorkers(unsigned workers) { _Workers = workers; }

 private:
  const Target* find(const std::optional<std::string>& target) const;
  /// Every file below a folder, relative to it (library path texts), in the
  /// order of their native names, each with its row; the folder's .assets
  /// folder and the project's .deploy folder left out. A subfolder that
  /// cannot be read comes first, as its relative name and a trailing `\`,
  /// without a row.
  platform::SourceListing filesBelow(const std::filesystem::path& folder) const;
  /// The walk of the target's default base folder (null as sourceListingOf),
  /// made now unless kept from before; `forget` drops the kept one.
  std::shared_ptr<const platform::SourceListing> defaultListingOf(
      const std::optional<std::string>& target, bool forget) const;

  std::filesystem::path _ProjectDir;
  std::unordered_map<std::string, Target> _Targets;
  unsigned _Workers = 0;
  /// The walks made so far, by base folder.
  mutable std::mutex _WalksLock;
  mutable std::unordered_map<std::string, std::shared_ptr<const platform::SourceListing>> _Walks;
};

}  // namespace deploycore::cli
