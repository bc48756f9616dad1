#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deployer.h"
#include "platform/testing/temp_folder.h"

namespace e2e {

/// A host printer that records every text it receives with its level.
class RecordingPrinter {
 public:
  RecordingPrinter();
  RecordingPrinter(const RecordingPrinter&) = delete;
  RecordingPrinter& operator=(const RecordingPrinter&) = delete;

  const DeployerHostPrinter* get() const { return &_Printer; }
  /// One entry per text: "out ", "verbose " or "debug ", then the text
  /// without its line end; a text that did not end with CR LF ends with
  /// " <no line end>".
  const std::vector<std::string>& transcript() const { return _Lines; }
  /// The entries of one level ("out", "verbose", "debug").
  std::vector<std::string> linesOf(std::string_view level) const;
  void clear() { _Lines.clear(); }

 private:
  static void DEPLOYER_CALL Output(void* context, const char* text);
  static void DEPLOYER_CALL Verbose(void* context, const char* text);
  static void DEPLOYER_CALL Debug(void* context, const char* text);
  void record(const char* level, const char* text);

  DeployerHostPrinter _Printer;
  std::vector<std::string> _Lines;
};

/// A host project model: per target name its base folder, source files and
/// build results, as native texts (what a host holds). Records every query.
class FixtureModel {
 public:
  struct Target {
    std::optional<std::string> baseDir;
    std::vector<std::string> sourceFiles;
    std::vector<std::string> buildResults;
  };

  FixtureModel();
  FixtureModel(const FixtureModel&) = delete;
  FixtureModel& operator=(const FixtureModel&) = delete;

  const DeployerProjectModel* get() const { return &_Model; }
  std::map<std::string, Target> targets;
  /// "base <name>", "sources <name>", "build <name>"; "(null)" for the absent name.
  std::vector<std::string> queries;

 private:
  static const char* DEPLOYER_CALL BaseDir(void* context, const char* target);
  static void DEPLOYER_CALL SourceFiles(void* context, const char* target, DeployerNameList* list,
                                        DeployerAddName add);
  static void DEPLOYER_CALL BuildResults(void* context, const char* target, DeployerNameList* list,
                                         DeployerAddName add);
  Target* find(const char* query, const char* target);

  DeployerProjectModel _Model;
  std::string _Answer;  // the last base-folder answer, alive until the next query
};

/// A host for prepare and finalize: records the names and answers 1, or 0 for
/// the name in `refuse`.
class FixtureHost {
 public:
  FixtureHost();
  FixtureHost(const FixtureHost&) = delete;
  FixtureHost& operator=(const FixtureHost&) = delete;

  const DeployerHost* get() const { return &_Host; }
  std::vector<std::string> prepared;   ///< "(null)" for the absent name
  std::vector<std::string> finalized;  ///< likewise
  std::optional<std::string> refuse;

 private:
  static int DEPLOYER_CALL Prepare(void* context, const char* target);
  static int DEPLOYER_CALL Finalize(void* context, const char* target);
  int answer(std::vector<std::string>& names, const char* target);

  DeployerHost _Host;
};

/// A project folder on disk with the texts a host passes for it.
class FixtureProject {
 public:
  FixtureProject() = default;

  const platform::testing::TempFolder& folder() const { return _Folder; }
  /// The project folder in library form (`\`), ending with `\`.
  const std::string& dir() const { return _Folder.path(); }
  /// The project folder as the host passes it (native separators).
  std::string hostDir() const;
  /// `name` (relative, library form) below the project folder, as the host names it.
  std::string hostPath(std::string_view name) const;
  bool write(std::string_view name, std::string_view content) const {
    return _Folder.writeFile(name, content);
  }

 private:
  platform::testing::TempFolder _Folder;
};

/// A printed text as the host receives it (on POSIX `\` becomes `/`).
std::string HostText(std::string_view libraryText);
/// Expected transcript lines written with library paths, as the host receives them.
std::vector<std::string> HostLines(const std::vector<std::string>& libraryLines);

/// Registers `printer`, calls run through the loaded library, clears the slot.
int Publish(const FixtureProject& project, const char* projectFile, const FixtureModel& model,
            RecordingPrinter& printer, const char* configuration = nullptr);

}  // namespace e2e

namespace e2e {

/// An expected transcript written as lines "<level> <text>", in which {P}
/// stands for the project folder (library form, ending with `\`) and paths use
/// `\`; turned into what the host receives.
std::vector<std::string> ExpectedLines(std::string_view text, const FixtureProject& project);
/// The recorded transcript in the notation of ExpectedLines, for a failure message.
std::string InNotation(const std::vector<std::string>& lines, const FixtureProject& project);

}  // namespace e2e

/// Compares a whole recorded transcript with an expected one (see ExpectedLines).
#define EXPECT_TRANSCRIPT(printer, project, text)                        \
  EXPECT_EQ(::e2e::ExpectedLines(text, project), (printer).transcript()) \
      << "recorded:\n"                                                   \
      << ::e2e::InNotation((printer).transcript(), project)
