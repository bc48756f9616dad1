#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

/// The printer the host registered, as the library's printer forwards to it.
/// A level the host does not take is dropped; its text need not be made.
class HostPrinter {
 public:
  enum class Level { out, verbose, debug };

  virtual ~HostPrinter() = default;
  /// True when texts of `level` reach the host.
  virtual bool takes(Level level) const = 0;
  /// Hands one text (in the host's form) to the host; never fails.
  virtual void print(Level level, const std::string& text) = 0;
};

/// What a folder's listing showed for one file, in little room: the row
/// without the name (the listed name ends with it) and the identity.
struct ListedFileRow {
  std::uint64_t size = 0;
  std::optional<std::int64_t> writeStamp;
  char writeDate[12] = {};  ///< zero-terminated, as DirectoryRow's
  char writeTime[10] = {};
  FileAttributes attributes;

  /// The row of a file; absent for a folder, and where a text is longer than
  /// its room here (then the file is looked up).
  static std::optional<ListedFileRow> Of(const DirectoryRow& row) {
    ListedFileRow listed;
    if (row.attributes.isFolder() || !Fits(row.writeDate, listed.writeDate) ||
        !Fits(row.writeTime, listed.writeTime)) {
      return std::nullopt;
    }
    listed.size = row.size;
    listed.writeStamp = row.writeStamp;
    listed.attributes = row.attributes;
    return listed;
  }

 private:
  template <std::size_t room>
  static bool Fits(const std::string& text, char (&into)[room]) {
    if (text.size() >= room || text.find('\0') != std::string::npos) return false;
    text.copy(into, text.size());
    return true;
  }
};

/// The source files a model found by walking a target's base folder, with
/// what the walk learned of each, so that they need not be looked up again.
struct SourceListing {
  /// The names as getSourceFilesByTarget gives them, in its order.
  std::vector<std::string> names;
  /// For each name, the row its folder's listing showed for it (a file's);
  /// absent for a name that is to be looked up as a host's is (a folder that
  /// could not be read, an entry no path names as it is).
  std::vector<std::optional<ListedFileRow>> rows;
};

/// The host's project model, as the targets query it. Paths in answers are
/// library path texts (Windows form); an absent target is the absent name.
class ProjectModel {
 public:
  virtual ~ProjectModel() = default;
  /// The target's base folder, ending with `\`; absent when the host has none.
  virtual std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) = 0;
  /// Source files: relative to the target base folder, or fully qualified.
  virtual std::vector<std::string> getSourceFilesByTarget(
      const std::optional<std::string>& target) = 0;
  /// Build results: relative to the project folder, or fully qualified.
  virtual std::vector<std::string> getBuildResultByTarget(
      const std::optional<std::string>& target) = 0;
  /// The source files with their rows, where the model walked the base folder
  /// itself; null where it has names only (a host through the C interface),
  /// and getSourceFilesByTarget answers.
  virtual std::shared_ptr<const SourceListing> getSourceListingByTarget(
      const std::optional<std::string>& target) {
    static_cast<void>(target);
    return nullptr;
  }
};

/// Where a run's source listings come from besides the host's names: the
/// command's own model, which walked the base folders itself.
class SourceListings {
 public:
  virtual ~SourceListings() = default;
  /// As ProjectModel::getSourceListingByTarget.
  virtual std::shared_ptr<const SourceListing> sourceListingOf(
      const std::optional<std::string>& target) = 0;
};

/// The host's per-target preparation and finalization.
class DeploymentHost {
 public:
  virtual ~DeploymentHost() = default;
  virtual bool prepareDeployment(const std::optional<std::string>& target) = 0;
  virtual bool finalizeDeployment(const std::optional<std::string>& target) = 0;
};

}  // namespace platform
