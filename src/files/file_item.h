#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// One entry of a directory listing (a file or a folder) with its names, the
/// copy decision and, for a `.config` file, the transformed document that is
/// written in place of a copy.
class FileItem {
 public:
  bool _MustCopy = false;
  std::string Name;       ///< own name, no folder part, no trailing `\`
  std::string WriteDate;  ///< as the listing gives it
  std::string WriteTime;  ///< as the listing gives it
  std::string Attr;       ///< attribute letters; "D" marks a folder
  std::string RelName;    ///< relative to the selection's base: .\bin\a.dll, .\bin\ for a folder
  /// The listing's last-write stamp (DirectoryRow::writeStamp); absent when
  /// the listing gave none or the entry was renamed since.
  std::optional<std::int64_t> _WriteStamp;
  /// The file's size as its listing gave it; absent for a folder.
  std::optional<std::uint64_t> Size;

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
  const std::string& getFileOnDrive() const {
    return _Rare && _Rare->fileOnDriveChanged ? _Rare->fileOnDrive : _FQName;
  }
  FileItem& changeFileOnDrive(const std::string& path);
  /// A member-by-member copy (sharing the configuration document).
  FileItemPtr clone() const;
  /// Replaces the extension of RelName and FQName (through setFQName).
  FileItem& renameExtension(const std::string& extension);
  bool getMustCopy() const { return _MustCopy; }

  const std::string& getFQName() const { return _FQName; }
  /// Sets the fully qualified name, and FileOnDrive to the same path.
  FileItem& setFQName(const std::string& path);
  FileItem& setFQName(std::string&& path);

  const std::shared_ptr<platform::XmlNode>& getConfigData() const;
  /// The merged document, and the file whose last-write time it is to take
  /// when written.
  FileItem& setConfigData(std::shared_ptr<platform::XmlNode> document, std::string timeOf = {});
  const std::string& getConfigTimeOf() const;

 private:
  /// What few entries have, kept apart so that every other entry carries one
  /// pointer for it: another FileOnDrive, and what a merged configuration
  /// file has. Never changed once made: a clone shares it until either
  /// changes.
  struct RarePart {
    std::string fileOnDrive;  ///< FileOnDrive when changeFileOnDrive set it
    bool fileOnDriveChanged = false;
    std::shared_ptr<platform::XmlNode> document;
    /// The file whose last-write time the written merged document takes
    /// (MergedDocumentTimeOf); empty when there is none.
    std::string timeOf;

    bool empty() const { return !fileOnDriveChanged && document == nullptr && timeOf.empty(); }
  };
  /// Replaces the rare part with `part`, or with none when it holds nothing.
  void _setRare(RarePart part);

  std::string _FQName;  ///< fully qualified; a folder's ends with `\`
  std::shared_ptr<const RarePart> _Rare;
};

/// The extension that names the transform file of a configuration file:
/// ".config.deploy", or ".config." + configuration + ".deploy". A blank
/// configuration name counts as none, as everywhere else.
std::string ConfigDeployExtension(const std::string& configuration);

/// True when the lower-cased extension of `path` (PathExtension) is ".config".
bool HasConfigExtension(std::string_view path);

/// The file whose last-write time a merged configuration document takes when
/// it is published: the newer of its two inputs (the configuration file when
/// both are as old). A published merged copy is up to date while it has that
/// time, so a change of either input to another time shows as long as it
/// changes the newer of the two: a newer edit of either, or a rolled-back
/// file that was the newer one. A change that leaves the older input older
/// than the other goes unseen; touching the file (or the other) publishes it.
std::string MergedDocumentTimeOf(platform::FileSystem& fileSystem, const std::string& configFile,
                                 const std::string& transformFile);

}  // namespace deploycore
