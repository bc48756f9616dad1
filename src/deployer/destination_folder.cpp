// The destination folder of a platform: project folder\.deploy\<configuration>\<platform>.
#include "deployer/deployer_driver.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/publish_root.h"
#include "util/file_helpers.h"
#include "util/text.h"

namespace deploycore {

std::string Deployer::publishRoot(const std::string& projectDir) { return PublishRoot(projectDir); }

bool Deployer::createNonExistingFolder(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                                       const std::string& path, LinkedFolder linked) {
  // A read-only, hidden or system folder is there all the same: making it
  // again could only fail, and the run with it.
  if (IsFolderAt(fileSystem, path, linked == LinkedFolder::Accepted)) return true;
  const std::uint32_t code = MakeFolder(fileSystem, path);
  if (code == 0) {
    PrintVerboseLine(printer, kMessageCreateDirectory, path);
    return true;
  }
  PrintOutLine(printer, kMessageCreateDirectoryFailed, code, path, fileSystem.errorText(code));
  return false;
}

std::optional<std::string> Deployer::ensureDestinationFolder(
    platform::FileSystem& fileSystem, StdOutPrinter& printer, const std::string& projectDir,
    const std::string& configuration, const std::optional<std::string>& platformName) {
  if (!platformName) return std::nullopt;
  // The project's .deploy may be the user's link to a folder elsewhere (on
  // another disk); the folders below it are the library's own and stay plain.
  std::string path = publishRoot(projectDir);
  if (!createNonExistingFolder(fileSystem, printer, path, LinkedFolder::Accepted))
    return std::nullopt;
  path += IsEmptyValue(std::string_view(configuration)) ? std::string("\\default")
                                                        : "\\" + configuration;
  if (!createNonExistingFolder(fileSystem, printer, path)) return std::nullopt;
  path += "\\" + *platformName;
  if (!createNonExistingFolder(fileSystem, printer, path)) return std::nullopt;
  return path;
}

}  // namespace deploycore
