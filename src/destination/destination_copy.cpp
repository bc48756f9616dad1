// The copy phase of a platform destination: every planned file that must be
// copied lands at its relative place below the destination folder.

#include <cstdint>

#include "destination/platform_destination.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/file_helpers.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// A folder to copy into: a folder, read-only or hidden ones too, but never a
/// link (or junction) to one. A link on the way would lead the copy out of
/// the destination folder; taken as missing, its creation fails and is
/// reported instead.
bool IsExistingDirectory(platform::FileSystem& fileSystem, const std::string& path) {
  const std::string attributes = fileSystem.attributes(path);
  return !attributes.empty() && attributes[0] == 'D' && attributes.find('L') == std::string::npos;
}

/// The folder that holds `path`, without its trailing `\`; "" when there is
/// no shorter one (a root, or a path without a separator). The folder part
/// ends at the last `\`: the shell's file-name search also stops at a `:`,
/// which on POSIX may stand inside a name (12:00.log) and would make a folder
/// "12" on the way. For the paths Windows can name, both agree.
std::string ParentFolder(const std::string& path) {
  std::string parent = RemoveFileName(path);
  if (parent.empty() || parent.size() >= path.size()) return "";
  parent.pop_back();
  return parent;
}

}  // namespace

PlatformDestination& PlatformDestination::copyFiles() {
  _KnownFolders.clear();
  for (const auto& target : _DeployTargets) _copyDeployTarget(*target);
  _KnownFolders.clear();
  return *this;
}

bool PlatformDestination::_copyDeployTarget(DeployTarget& target) {
  StdOutPrinter& printer = _Context.printer;
  const FileList& whiteList = target.getWhiteList();
  if (whiteList.len() == 0) {
    PrintVerboseLine(printer, kMessageNothingToPublish);
    return true;
  }
  const std::string& destinationDir = getBaseDir();
  for (int position = 1; position <= whiteList.len(); ++position) {
    FileItem& entry = *whiteList.get(position);
    if (target.isHeldBack(entry)) continue;  // reported when it was held back
    const std::string place = DestinationPlaceOf(destinationDir, entry.RelName);
    if (!LiesStrictlyBelow(place, destinationDir)) {
      // Held back by the plan phase already; this guards a copy without one.
      PrintOutLine(printer, kMessageOutsideDestination, entry.getFQName(), place, destinationDir);
      target.holdBack(entry);
      continue;
    }
    if (!entry.getMustCopy()) {
      PrintVerboseLine(printer, kMessageUpToDate, place, entry.RelName);
      continue;
    }
    if (!_ensureAllFoldersOfPath(place)) return false;
    CopyOutcome outcome;
    if (!entry.getConfigData()) {
      outcome = CopyFileReplacing(_Context.fileSystem, entry.FileOnDrive, place);
    } else {
      WriteWholeFile(_Context.fileSystem, place, entry.getConfigData()->toXml(), outcome.error,
                     entry.getConfigTimeOf());
    }
    const std::uint32_t error = outcome.error;
    if (outcome.sourceChanged) {
      // Not in place, so the next run copies it again.
      PrintOutLine(printer, kMessageSourceChanged, entry.FileOnDrive, place);
    } else if (error == 0) {
      PrintVerboseLine(printer, kMessageCopy, place, entry.RelName);
    } else {
      const std::string text = _Context.fileSystem.errorText(error);
      PrintOutLine(printer, kMessageCopyFailed, error, entry.RelName, place, text);
    }
  }
  return true;
}

bool PlatformDestination::_ensureAllFoldersOfPath(const std::string& filePath) {
  const std::string& destinationDir = getBaseDir();
  std::vector<std::string> missing;
  // Upwards until an existing folder; the destination folder exists, and
  // nothing at or above it is ever created here.
  for (std::string folder = ParentFolder(filePath); !folder.empty();
       folder = ParentFolder(folder)) {
    if (!LiesStrictlyBelow(folder, destinationDir)) break;
    if (_KnownFolders.count(folder) > 0) break;
    if (IsExistingDirectory(_Context.fileSystem, folder)) {
      _KnownFolders.insert(folder);
      break;
    }
    missing.push_back(folder);
  }
  bool result = true;
  platform::FileSystem& fileSystem = _Context.fileSystem;
  StdOutPrinter& printer = _Context.printer;
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (fileSystem.createDirectory(*folder)) {
      PrintDebugLine(printer, kMessageCreateDirectory, *folder);
      _KnownFolders.insert(*folder);
    } else {
      const std::uint32_t code = fileSystem.lastError();
      PrintOutLine(printer, kMessageCreateDirectoryFailed, code, *folder,
                   fileSystem.errorText(code));
      result = false;
    }
  }
  return result;
}

}  // namespace deploycore
