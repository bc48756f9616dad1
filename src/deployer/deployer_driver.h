#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages/std_out_printer.h"
#include "util/file_in_any_case.h"

namespace platform {
class FileSystem;
class HostPrinter;
class XmlNode;
class ProjectModel;
class DeploymentHost;
}  // namespace platform

namespace deploycore {

struct PublishContext;

/// The library's entry point: class-level operations only.
class Deployer {
 public:
  Deployer() = delete;

  /// Publishes every platform and target of the project's deploy file, on
  /// the file system of `context` (a dry run hands in a pretending one) and
  /// printing through its printer only. Paths are library path texts; the
  /// project folder ends with `\` or stands without it for the same folder.
  /// The context's observer, when given, is told what is planned and done.
  /// A run interrupted (see platform::RequestCancel) stops between files and
  /// answers false. `context.workers` threads list and copy; the lines and
  /// the results are the same for any count. A run holds the lock of its
  /// configuration's folder (`.deploy\<configuration>.lock`) from before it
  /// lists the destination to its end; while another process holds it, the
  /// run waits (message 60), or with `waitForOtherRuns` false stops at once
  /// (message 61). The class-level printer is the C interface's, for the
  /// host: a run never reads it.
  static bool run(const PublishContext& context, const std::string& projectDir,
                  const std::string& projectFile, platform::ProjectModel* projectModel,
                  const std::string& configuration, bool waitForOtherRuns = true);
  /// Hands every target name to the host; what they print goes to `printer`.
  static bool prepare(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                      const std::string& projectDir, const std::string& projectFile,
                      platform::DeploymentHost* host, const std::string& configuration);
  static bool finalize(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                       const std::string& projectDir, const std::string& projectFile,
                       platform::DeploymentHost* host, const std::string& configuration);
  /// Makes a new StdOutPrinter, forwarding to `hostPrinter`, the class-level
  /// printer (the one the host's getPrinter yields).
  static void setPrinter(std::shared_ptr<platform::HostPrinter> hostPrinter);
  /// The class-level printer, nullptr until the first run or setPrinter.
  static StdOutPrinter* getPrinter();
  /// The same, shared: whoever prints through it keeps it although a later
  /// setPrinter replaces it.
  static std::shared_ptr<StdOutPrinter> Printer();

  // Operations of the driver itself; the host never reaches them (the C
  // interface offers only the ones above). Each prints through the printer
  // it is given.

  /// The deploy file of a project: project folder + the project file's name in
  /// lower case without its last extension [+ "." + configuration] + ".deploy".
  static std::string calcDeployFilePath(const std::string& projectDir,
                                        const std::string& projectFile,
                                        const std::string& configuration);
  /// The deploy file that is read: the file of calcDeployFilePath's name, or
  /// where letter case keeps names apart and there is none, the one file of
  /// that name in other letters (Shop.Release.deploy); several such: none.
  static FileInAnyCase findDeployFile(platform::FileSystem& fileSystem,
                                      const std::string& projectDir, const std::string& projectFile,
                                      const std::string& configuration);
  /// Reads and parses a deploy file; absent when that fails, with the reason
  /// in `error` when one is given.
  static std::shared_ptr<platform::XmlNode> readDeployFile(platform::FileSystem& fileSystem,
                                                           const std::string& path,
                                                           std::string* error = nullptr);
  /// The parsed deploy file; absent when there is none or it cannot be parsed.
  static std::shared_ptr<platform::XmlNode> createDeployNode(platform::FileSystem& fileSystem,
                                                             const std::string& projectDir,
                                                             const std::string& projectFile,
                                                             const std::string& configuration);
  /// The `name` of every target of every platform, in document order; absent
  /// for a target without one. Empty when the file is missing or malformed.
  static std::vector<std::optional<std::string>> getTargetNames(platform::FileSystem& fileSystem,
                                                                const std::string& projectDir,
                                                                const std::string& projectFile,
                                                                const std::string& configuration);
  /// The project folder as a run uses it, ending with `\`: one given without
  /// its trailing separator means that folder. One that does not exist is
  /// handed on (it holds no deploy file, which is nothing to say); absent,
  /// after an out line that says why, for an empty text, a file, or a folder
  /// that can not be read.
  static std::optional<std::string> usableProjectFolder(platform::FileSystem& fileSystem,
                                                        StdOutPrinter& printer,
                                                        const std::string& projectDir,
                                                        const std::string& projectFile);
  /// The folder that holds every configuration's destinations: project
  /// folder + ".deploy" (no trailing `\`).
  static std::string publishRoot(const std::string& projectDir);
  /// Makes project folder\.deploy\<configuration or default>\<platform> exist
  /// and returns it (no trailing `\`); absent when the platform has no name or
  /// a level cannot be created.
  static std::optional<std::string> ensureDestinationFolder(
      platform::FileSystem& fileSystem, StdOutPrinter& printer, const std::string& projectDir,
      const std::string& configuration, const std::optional<std::string>& platformName);
  /// Whether a folder to be made may already be there as a link to a folder.
  enum class LinkedFolder { Refused, Accepted };
  /// Creates the last level of `path` unless it is a plain folder already (or,
  /// where accepted, a link to a folder).
  static bool createNonExistingFolder(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                                      const std::string& path,
                                      LinkedFolder linked = LinkedFolder::Refused);
  /// Reports a deploy file whose structure is not what is expected; `text`
  /// is the line as the host receives it (its path in the host's form).
  static void deployfileIsUnexpectedXml(StdOutPrinter& printer, const std::string& text);

 private:
  static std::shared_ptr<StdOutPrinter> _Printer;
};

}  // namespace deploycore
