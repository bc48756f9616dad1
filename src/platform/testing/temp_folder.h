#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

/// A fresh folder on the real disk for one test, removed with everything in
/// it when the object goes. Names given to the helpers are relative to the
/// folder, in library form (`\` separators): "bin\\app.dll".
///
///   platform::testing::TempFolder folder;
///   folder.writeFile("bin\\app.dll", "MZ");
///   fs.attributes(folder.path() + "bin").isPlainFolder()  // true
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// False when the folder could not be created (then every helper fails).
  bool valid() const { return !_Path.empty(); }
  /// The folder's library path text, ending with `\` (on Windows a real
  /// Windows path such as C:\users\me\Temp\dc-1a2b3c4d\).
  const std::string& path() const { return _Path; }
  /// path() + name.
  std::string pathOf(std::string_view name) const;

  /// Creates or replaces a file with exactly these bytes, making missing folders.
  bool writeFile(std::string_view name, std::string_view content) const;
  /// Makes a folder and any missing folders above it.
  bool makeFolder(std::string_view name) const;
  /// The file's bytes; absent when it cannot be read.
  std::optional<std::string> readFile(std::string_view name) const;
  /// True when anything (file, folder, link) exists under that name.
  bool exists(std::string_view name) const;

  /// Sets the last-write time to now plus `fromNow` (negative: in the past).
  bool setWriteTime(std::string_view name, std::chrono::nanoseconds fromNow) const;
  /// Sets the last-write time to a moment of the calendar.
  bool setWriteTimeAt(std::string_view name, std::chrono::system_clock::time_point when) const;
  /// Gives `name` the very same last-write time as `model` (on Windows both
  /// get the model's time in whole seconds: finer times cannot be set there).
  /// Times set by the other helpers are whole seconds there too.
  bool copyWriteTime(std::string_view model, std::string_view name) const;
  /// Takes away (or gives back) the write permission; on Windows the
  /// read-only attribute.
  bool setReadOnly(std::string_view name, bool readOnly) const;

  /// Makes a symbolic link `name` to `target`: a name in this folder (which
  /// need not exist) or a full path. False where links cannot be
  /// made: on Windows, where links need privileges, unless under Wine, where
  /// the link is a POSIX one, which Windows programs there see as a reparse
  /// point (only a link to a folder that exists).
  bool makeSymlink(std::string_view name, std::string_view target) const;

  /// Every entry below the folder as relative names, folders ending with `\`,
  /// links not followed, sorted by byte order: {"a.txt", "sub\\", "sub\\b.txt"}.
  std::vector<std::string> listTree() const;

 private:
  std::string _Path;
  mutable bool _Linked = false;  ///< Wine: a link was made, which only the POSIX side removes
};

}  // namespace platform::testing
