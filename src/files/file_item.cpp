#include "files/file_item.h"

#include <string_view>
#include <utility>

#include "files/folded_name_index.h"
#include "platform/file_system.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// True when an order of two last writes says the first is newer, or that
/// the two could not be compared (only 0 and -1 mean "not newer").
bool MeansNewer(int order) { return order != 0 && order != -1; }

/// True when the first file's last write is newer than the second's.
bool IsNewer(platform::FileSystem& fileSystem, const std::string& first,
             const std::string& second) {
  return MeansNewer(fileSystem.compareWriteTimes(first, second));
}

/// The same for two listed entries: by their listed stamps when both have
/// one (the same order at the same resolution), else from the disk.
bool IsNewer(platform::FileSystem& fileSystem, const FileItem& first, const FileItem& second) {
  if (first._WriteStamp && second._WriteStamp) return *first._WriteStamp > *second._WriteStamp;
  return IsNewer(fileSystem, first.getFQName(), second.getFQName());
}

}  // namespace

std::string ConfigDeployExtension(const std::string& configuration) {
  if (IsEmptyValue(std::string_view(configuration))) return ".config.deploy";
  return ".config." + configuration + ".deploy";
}

bool HasConfigExtension(const std::string& path) {
  // The extension is a tail of the path: a path that does not end in
  // ".config" is decided without the shell's extension search.
  constexpr std::string_view kConfig = ".config";
  if (path.size() < kConfig.size() ||
      !EqualsIgnoreCase(std::string_view(path).substr(path.size() - kConfig.size()), kConfig)) {
    return false;
  }
  return ToLower(PathExtension(path)) == kConfig;
}

FileItem& FileItem::checkCopyRequirement(platform::FileSystem& fileSystem,
                                         const FileItem* destination,
                                         const std::string& configuration) {
  if (Attr == "D") return *this;
  _MustCopy = true;
  // A link in the destination is never up to date, whatever the time of
  // what it leads to: the copy's rename replaces the link itself with the file.
  if (destination == nullptr || destination->Attr.find('L') != std::string::npos) return *this;
  _MustCopy = IsNewer(fileSystem, *this, *destination);
  if (_MustCopy) return *this;
  // The destination holds the transformed document, so a newer transform
  // file makes a configuration file stale as well.
  if (!HasConfigExtension(_FQName)) return *this;
  const std::string transform = PathRenameExtension(_FQName, ConfigDeployExtension(configuration));
  if (!fileSystem.fileExists(transform)) return *this;
  _MustCopy = IsNewer(fileSystem, transform, destination->getFQName());
  return *this;
}

FileItem& FileItem::changeFileOnDrive(const std::string& path) {
  FileOnDrive = path;
  return *this;
}

FileItemPtr FileItem::clone() const { return std::make_shared<FileItem>(*this); }

FileItem& FileItem::renameExtension(const std::string& extension) {
  RelName = PathRenameExtension(RelName, extension);
  _WriteStamp.reset();  // the listed time was that of the file under the old name
  return setFQName(PathRenameExtension(_FQName, extension));
}

FileItem& FileItem::setFQName(const std::string& path) { return setFQName(std::string(path)); }

FileItem& FileItem::setFQName(std::string&& path) {
  _FQName = std::move(path);
  FileOnDrive = _FQName;
  _Hash = FoldedNameHash(_FQName);
  return *this;
}

FileItem& FileItem::setConfigData(std::shared_ptr<platform::XmlNode> document) {
  _ConfigData = std::move(document);
  return *this;
}

}  // namespace deploycore
