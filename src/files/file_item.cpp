#include "files/file_item.h"

#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// True when two files' last writes differ, or could not be compared (only
/// 0 means "the same time").
bool TimesDiffer(platform::FileSystem& fileSystem, const std::string& first,
                 const std::string& second) {
  return fileSystem.compareWriteTimes(first, second) != 0;
}

/// The same for two listed entries: by their listed stamps when both have
/// one (the same order at the same resolution), else from the disk.
bool TimesDiffer(platform::FileSystem& fileSystem, const FileItem& first, const FileItem& second) {
  if (first._WriteStamp && second._WriteStamp) return *first._WriteStamp != *second._WriteStamp;
  return TimesDiffer(fileSystem, first.getFQName(), second.getFQName());
}

}  // namespace

std::string ConfigDeployExtension(const std::string& configuration) {
  if (IsEmptyValue(std::string_view(configuration))) return ".config.deploy";
  return ".config." + configuration + ".deploy";
}

bool HasConfigExtension(std::string_view path) {
  // The extension is a tail of the path: a path that does not end in
  // ".config" is decided without the shell's extension search (nor a copy).
  constexpr std::string_view kConfig = ".config";
  if (path.size() < kConfig.size() ||
      !EqualsIgnoreCase(path.substr(path.size() - kConfig.size()), kConfig)) {
    return false;
  }
  return ToLower(PathExtension(std::string(path))) == kConfig;
}

std::string MergedDocumentTimeOf(platform::FileSystem& fileSystem, const std::string& configFile,
                                 const std::string& transformFile) {
  return fileSystem.compareWriteTimes(transformFile, configFile) == 1 ? transformFile : configFile;
}

FileItem& FileItem::checkCopyRequirement(platform::FileSystem& fileSystem,
                                         const FileItem* destination,
                                         const std::string& configuration) {
  std::optional<std::string> transform;
  if (Attr != "D" && HasConfigExtension(_FQName)) {
    transform = PathRenameExtension(_FQName, ConfigDeployExtension(configuration));
    if (transform->empty() || !fileSystem.fileExists(*transform)) transform.reset();
  }
  return checkCopyRequirementWith(fileSystem, destination, transform);
}

FileItem& FileItem::checkCopyRequirementWith(platform::FileSystem& fileSystem,
                                             const FileItem* destination,
                                             const std::optional<std::string>& transformFile) {
  if (Attr == "D") return *this;
  _MustCopy = true;
  // A link in the destination is never up to date, whatever the time of
  // what it leads to: the copy's rename replaces the link itself with the file.
  if (destination == nullptr || destination->Attr.find('L') != std::string::npos) return *this;
  // A published copy is up to date while it has the time it was made with:
  // the source's, or for a merged configuration file that of its newer input
  // (MergedDocumentTimeOf). Any other time, older as well as newer, means the
  // source is another file now (an earlier build unpacked, a file restored
  // from a backup), so it is published again.
  const std::string timeOf =
      transformFile ? MergedDocumentTimeOf(fileSystem, _FQName, *transformFile) : _FQName;
  _MustCopy = timeOf == _FQName ? TimesDiffer(fileSystem, *this, *destination)
                                : TimesDiffer(fileSystem, timeOf, destination->getFQName());
  return *this;
}

FileItem& FileItem::changeFileOnDrive(const std::string& path) {
  RarePart part = _Rare ? *_Rare : RarePart{};
  part.fileOnDrive = path;
  part.fileOnDriveChanged = true;
  _setRare(std::move(part));
  return *this;
}

FileItemPtr FileItem::clone() const { return std::make_shared<FileItem>(*this); }

FileItem& FileItem::renameExtension(const std::string& extension) {
  RelName = PathRenameExtension(RelName, extension);
  _WriteStamp.reset();  // the listed time and size were those of the file under the old name
  Size.reset();
  return setFQName(PathRenameExtension(_FQName, extension));
}

FileItem& FileItem::setFQName(const std::string& path) { return setFQName(std::string(path)); }

FileItem& FileItem::setFQName(std::string&& path) {
  _FQName = std::move(path);
  if (_Rare && _Rare->fileOnDriveChanged) {
    RarePart part = *_Rare;
    part.fileOnDrive.clear();
    part.fileOnDriveChanged = false;
    _setRare(std::move(part));
  }
  return *this;
}

const std::shared_ptr<platform::XmlNode>& FileItem::getConfigData() const {
  static const std::shared_ptr<platform::XmlNode> kNone;
  return _Rare ? _Rare->document : kNone;
}

const std::string& FileItem::getConfigTimeOf() const {
  static const std::string kNone;
  return _Rare ? _Rare->timeOf : kNone;
}

FileItem& FileItem::setConfigData(std::shared_ptr<platform::XmlNode> document, std::string timeOf) {
  RarePart part = _Rare ? *_Rare : RarePart{};
  part.document = std::move(document);
  part.timeOf = std::move(timeOf);
  _setRare(std::move(part));
  return *this;
}

void FileItem::_setRare(RarePart part) {
  if (part.empty()) {
    _Rare.reset();
  } else {
    _Rare = std::make_shared<const RarePart>(std::move(part));
  }
}

}  // namespace deploycore
