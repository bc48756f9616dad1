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
  const std::optional<std::int64_t>& one = first.getWriteStamp();
  const std::optional<std::int64_t>& other = second.getWriteStamp();
  if (one && other) return *one != *other;
  return TimesDiffer(fileSystem, first.getFQName(), second.getFQName());
}

/// The number that digits at the given places of `text` spell, when `text`
/// has exactly `pattern`'s length, a digit wherever `pattern` has a '9' and
/// the very character elsewhere; else `none`.
std::uint32_t PackedDigits(std::string_view text, std::string_view pattern, std::uint32_t none) {
  if (text.size() != pattern.size()) return none;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] != '9') {
      if (text[i] != pattern[i]) return none;
    } else if (text[i] < '0' || text[i] > '9') {
      return none;
    } else {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
  }
  return value;
}

/// The number `value` written back in `pattern`.
std::string UnpackedDigits(std::uint32_t value, std::string_view pattern) {
  std::string text(pattern);
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] != '9') continue;
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return text;
}

constexpr std::string_view kDatePattern = "9999-99-99";
constexpr std::string_view kTimePattern = "99:99:99";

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

bool HasConfigExtension(const PartedName& path) {
  return path.endsWithIgnoreCase(".config") && HasConfigExtension(std::string_view(path.str()));
}

std::string MergedDocumentTimeOf(platform::FileSystem& fileSystem, const std::string& configFile,
                                 const std::string& transformFile) {
  return fileSystem.compareWriteTimes(transformFile, configFile) == 1 ? transformFile : configFile;
}

FileItem& FileItem::checkCopyRequirement(platform::FileSystem& fileSystem,
                                         const FileItem* destination,
                                         const std::string& configuration) {
  std::optional<std::string> transform;
  const std::string fqName = getFQName();
  if (!getAttributes().isPlainFolder() && HasConfigExtension(fqName)) {
    transform = PathRenameExtension(fqName, ConfigDeployExtension(configuration));
    if (transform->empty() || !fileSystem.fileExists(*transform)) transform.reset();
  }
  return checkCopyRequirementWith(fileSystem, destination, transform);
}

FileItem& FileItem::checkCopyRequirementWith(platform::FileSystem& fileSystem,
                                             const FileItem* destination,
                                             const std::optional<std::string>& transformFile) {
  if (getAttributes().isPlainFolder()) return *this;
  _MustCopy = true;
  // A link in the destination is never up to date, whatever the time of
  // what it leads to: the copy's rename replaces the link itself with the file.
  if (destination == nullptr || destination->getAttributes().isLink()) {
    return *this;
  }
  if (!transformFile) {
    _MustCopy = TimesDiffer(fileSystem, *this, *destination);
    return *this;
  }
  // A published copy is up to date while it has the time it was made with:
  // the source's, or for a merged configuration file that of its newer input
  // (MergedDocumentTimeOf). Any other time, older as well as newer, means the
  // source is another file now (an earlier build unpacked, a file restored
  // from a backup), so it is published again. For a merged copy that is not
  // the whole answer: the platform destination also compares its content.
  const std::string fqName = getFQName();
  const std::string timeOf = MergedDocumentTimeOf(fileSystem, fqName, *transformFile);
  _MustCopy = timeOf == fqName ? TimesDiffer(fileSystem, *this, *destination)
                               : TimesDiffer(fileSystem, timeOf, destination->getFQName());
  return *this;
}

FileItem& FileItem::setName(std::string name) {
  _Name = std::move(name);
  return *this;
}

PartedName FileItem::RelName() const {
  if (_Rare && _Rare->relName) return PartedName(*_Rare->relName);
  if (_Folder) return PartedName(_Folder->relPart, _Name, _Closed);
  return {};
}

FileItem& FileItem::setRelName(std::string relName) {
  RarePart part = _rareCopy();
  part.relName = std::move(relName);
  _setRare(std::move(part));
  return *this;
}

PartedName FileItem::FQName() const {
  if (_Rare && _Rare->fqName) return PartedName(*_Rare->fqName);
  if (_Folder) return PartedName(_Folder->fqPart, _Name, _Closed);
  return {};
}

FileItem& FileItem::setFQName(std::string path) {
  RarePart part = _rareCopy();
  part.fqName = std::move(path);
  part.fileOnDrive.reset();
  _setRare(std::move(part));
  return *this;
}

FileItem& FileItem::nameIn(std::shared_ptr<const FolderNames> folder, bool closed) {
  _Folder = std::move(folder);
  _Closed = closed;
  if (_Rare && (_Rare->fqName || _Rare->relName || _Rare->fileOnDrive)) {
    RarePart part = *_Rare;
    part.fqName.reset();
    part.relName.reset();
    part.fileOnDrive.reset();
    _setRare(std::move(part));
  }
  return *this;
}

std::string FileItem::WriteDate() const {
  if (_Rare && _Rare->date) return *_Rare->date;
  return _Date == kNoClock ? std::string() : UnpackedDigits(_Date, kDatePattern);
}

std::string FileItem::WriteTime() const {
  if (_Rare && _Rare->time) return *_Rare->time;
  return _Time == kNoClock ? std::string() : UnpackedDigits(_Time, kTimePattern);
}

FileItem& FileItem::setWriteDateAndTime(std::string_view date, std::string_view time) {
  _Date = PackedDigits(date, kDatePattern, kNoClock);
  _Time = PackedDigits(time, kTimePattern, kNoClock);
  const bool dateUnpacked = _Date == kNoClock && !date.empty();
  const bool timeUnpacked = _Time == kNoClock && !time.empty();
  if (dateUnpacked || timeUnpacked || (_Rare && (_Rare->date || _Rare->time))) {
    RarePart part = _rareCopy();
    part.date = dateUnpacked ? std::optional<std::string>(date) : std::nullopt;
    part.time = timeUnpacked ? std::optional<std::string>(time) : std::nullopt;
    _setRare(std::move(part));
  }
  return *this;
}

PartedName FileItem::FileOnDrive() const {
  if (_Rare && _Rare->fileOnDrive) return PartedName(*_Rare->fileOnDrive);
  return FQName();
}

FileItem& FileItem::changeFileOnDrive(const std::string& path) {
  RarePart part = _rareCopy();
  part.fileOnDrive = path;
  _setRare(std::move(part));
  return *this;
}

FileItemPtr FileItem::clone() const { return std::make_shared<FileItem>(*this); }

FileItem& FileItem::renameExtension(const std::string& extension) {
  std::string relName = PathRenameExtension(RelName().str(), extension);
  std::string fqName = PathRenameExtension(getFQName(), extension);
  setRelName(std::move(relName));
  _WriteStamp.reset();  // the listed time and size were those of the file under the old name
  Size.reset();
  return setFQName(std::move(fqName));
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
  RarePart part = _rareCopy();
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
