#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/parted_name.h"
#include "platform/file_attributes.h"

namespace platform {
class FileSystem;
class XmlNode;
}  // namespace platform

namespace deploycore {

class FileItem;
/// Entries are shared: every collector, sequence and list that holds an entry
/// holds the same object, so a decision set through one is seen by all.
using FileItemPtr = std::shared_ptr<FileItem>;
using FileItems = std::vector<FileItemPtr>;

/// The folder parts that the entries of one listing share: the folder part
/// of their fully qualified names and that of their relative names.
struct FolderNames {
  std::string fqPart;   ///< C:\proj\bin\ (ends with `\`)
  std::string relPart;  ///< .\bin\ (ends with `\`)
};

/// One entry of a directory listing (a file or a folder) with its names, the
/// copy decision and, for a `.config` file, the transformed document that is
/// written in place of a copy.
///
/// An entry keeps its own name only: its fully qualified and relative names
/// are its listing's folder parts followed by it (and a backslash for a
/// folder), read in place as PartedName. A name assigned outright is kept
/// whole instead. Dates and times are kept packed.
class FileItem {
 public:
  /// The file's size as its listing gave it; absent for a folder.
  std::optional<std::uint64_t> Size;

  /// Own name, no folder part, no trailing `\`.
  const std::string& Name() const { return _Name; }
  FileItem& setName(std::string name);
  /// Relative to the selection's base: .\bin\a.dll, .\bin\ for a folder.
  PartedName RelName() const;
  FileItem& setRelName(std::string relName);
  /// Fully qualified; a folder's ends with `\`.
  PartedName FQName() const;
  std::string getFQName() const { return FQName().str(); }
  /// Sets the fully qualified name, and FileOnDrive to the same path.
  FileItem& setFQName(std::string path);
  /// Names the entry after its folder: both names become the folder's parts
  /// followed by Name, and a backslash when `closed`.
  FileItem& nameIn(std::shared_ptr<const FolderNames> folder, bool closed);

  /// The attributes as the listing gives them.
  platform::FileAttributes getAttributes() const { return _Attributes; }
  FileItem& setAttributes(platform::FileAttributes attributes) {
    _Attributes = attributes;
    return *this;
  }
  /// The same as attribute letters; "D" marks a folder.
  std::string Attr() const { return _Attributes.letters(); }
  FileItem& setAttr(std::string_view letters) {
    return setAttributes(platform::FileAttributes::FromLetters(letters));
  }
  /// The last-write date and time of day as the listing gives them.
  std::string WriteDate() const;
  std::string WriteTime() const;
  FileItem& setWriteDateAndTime(std::string_view date, std::string_view time);

  /// Decides `_MustCopy` against the destination entry of the same relative
  /// name (nullptr when the destination has none) and the configuration name.
  /// The two entries' times are the ones their listings read (both listings
  /// are taken before the plan phase, which every decision rests on anyway);
  /// only an entry without a listed stamp, and the transform file, which is
  /// not listed, have their times read from the disk.
  FileItem& checkCopyRequirement(platform::FileSystem& fileSystem, const FileItem* destination,
                                 const std::string& configuration);
  /// The same with the transform file found already (absent: none), as the
  /// target finds it (DeployTarget::transformFileOf).
  FileItem& checkCopyRequirementWith(platform::FileSystem& fileSystem, const FileItem* destination,
                                     const std::optional<std::string>& transformFile);
  /// The file whose content is copied: the FQName, unless changed since the
  /// last FQName assignment (which it always follows).
  PartedName FileOnDrive() const;
  std::string getFileOnDrive() const { return FileOnDrive().str(); }
  FileItem& changeFileOnDrive(const std::string& path);
  /// A member-by-member copy (sharing the configuration document).
  FileItemPtr clone() const;
  /// Replaces the extension of RelName and FQName (through setFQName).
  FileItem& renameExtension(const std::string& extension);
  bool getMustCopy() const { return _MustCopy; }
  /// Overrides the copy decision (a merge that failed, content that differs).
  void setMustCopy(bool mustCopy) { _MustCopy = mustCopy; }
  /// The listing's last-write stamp (DirectoryRow::writeStamp); absent when
  /// the listing gave none or the entry was renamed since.
  const std::optional<std::int64_t>& getWriteStamp() const { return _WriteStamp; }
  void setWriteStamp(std::optional<std::int64_t> stamp) { _WriteStamp = stamp; }

  const std::shared_ptr<platform::XmlNode>& getConfigData() const;
  /// The merged document, and the file whose last-write time it is to take
  /// when written.
  FileItem& setConfigData(std::shared_ptr<platform::XmlNode> document, std::string timeOf = {});
  const std::string& getConfigTimeOf() const;

 private:
  /// What few entries have, kept apart so that every other entry carries one
  /// pointer for it: names assigned outright, another FileOnDrive, what a
  /// merged configuration file has, and listing texts that do not pack.
  /// Never changed once made: a clone shares it until either changes.
  struct RarePart {
    std::optional<std::string> fqName;       ///< FQName when assigned outright
    std::optional<std::string> relName;      ///< RelName when assigned outright
    std::optional<std::string> fileOnDrive;  ///< FileOnDrive when changeFileOnDrive set it
    std::shared_ptr<platform::XmlNode> document;
    /// The file whose last-write time the written merged document takes
    /// (MergedDocumentTimeOf); empty when there is none.
    std::string timeOf;
    std::optional<std::string> date;  ///< a date not of the form YYYY-MM-DD
    std::optional<std::string> time;  ///< a time not of the form hh:mm:ss

    bool empty() const {
      return !fqName && !relName && !fileOnDrive && document == nullptr && timeOf.empty() &&
             !date && !time;
    }
  };
  static constexpr std::uint32_t kNoClock = 0xFFFFFFFFu;

  /// A changed copy of the rare part (or a new one), to be set with _setRare.
  RarePart _rareCopy() const { return _Rare ? *_Rare : RarePart{}; }
  /// Replaces the rare part with `part`, or with none when it holds nothing.
  void _setRare(RarePart part);

  std::shared_ptr<const FolderNames> _Folder;  ///< null until named after a folder
  std::shared_ptr<const RarePart> _Rare;
  std::optional<std::int64_t> _WriteStamp;
  std::string _Name;
  std::uint32_t _Date = kNoClock;  ///< YYYYMMDD as a number
  std::uint32_t _Time = kNoClock;  ///< hhmmss as a number
  platform::FileAttributes _Attributes;
  bool _Closed = false;    ///< a backslash follows Name in both names
  bool _MustCopy = false;  ///< last, where it packs with the attributes
};

/// The extension that names the transform file of a configuration file:
/// ".config.deploy", or ".config." + configuration + ".deploy". A blank
/// configuration name counts as none, as everywhere else.
std::string ConfigDeployExtension(const std::string& configuration);

/// True when the lower-cased extension of `path` (PathExtension) is ".config".
bool HasConfigExtension(std::string_view path);
/// The same for a name in parts, put together only when it ends in ".config".
bool HasConfigExtension(const PartedName& path);

/// The file whose last-write time a merged configuration document takes when
/// it is published: the newer of its two inputs (the configuration file when
/// both are as old). The time alone does not make the copy current: an input
/// set back, or the older one changed, leaves it as it was, so the platform
/// destination compares the merge with the published bytes
/// (DeployTarget::compareMergeWith).
std::string MergedDocumentTimeOf(platform::FileSystem& fileSystem, const std::string& configFile,
                                 const std::string& transformFile);

}  // namespace deploycore
