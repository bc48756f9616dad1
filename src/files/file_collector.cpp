#include "files/file_collector.h"

#include "files/directory_selection.h"
#include "platform/file_system.h"
#include "util/path_containment.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

/// The folder of the running executable, ending with a backslash.
std::string ExecutableFolder(platform::FileSystem& fileSystem) {
  return RemoveFileName(fileSystem.executablePath());
}

}  // namespace

FileCollector::FileCollector(platform::FileSystem& fileSystem,
                             const std::optional<std::string>& baseDir,
                             const std::optional<std::string>& destDir)
    : _FileSystem(&fileSystem),
      _BaseDir(baseDir ? *baseDir : ExecutableFolder(fileSystem)),
      _DestDir(destDir) {}

FileCollector& FileCollector::_addFiles(const FileItems& items) {
  _Files.insert(_Files.end(), items.begin(), items.end());
  return *this;
}

FileCollector& FileCollector::keepOut(std::string folder) {
  _KeptOut = std::move(folder);
  return *this;
}

bool FileCollector::_addFound(FileItems found) {
  if (_KeptOut) {
    std::erase_if(found, [&](const FileItemPtr& entry) {
      return LiesAtOrBelow(entry->getFQName(), *_KeptOut);
    });
  }
  _addFiles(found);
  return !found.empty();
}

// Every name is read with its `/` as `\` (see WithOneSeparator), whether it
// comes from a pattern or from the host.

bool FileCollector::addFile(const std::string& fileName, const std::optional<std::string>& folder) {
  const std::string path =
      PathCombine(WithOneSeparator(folder.value_or("")), WithOneSeparator(fileName));
  return _addFound(SelectFile(*_FileSystem, path, _BaseDir));
}

bool FileCollector::addFiles(const std::string& folder) {
  return _addFound(SelectFile(*_FileSystem, WithOneSeparator(folder) + "*", _BaseDir));
}

bool FileCollector::addItem(const std::string& item) {
  const std::string path = PathCombine(_BaseDir, WithOneSeparator(item));
  // The kind is read from the combined path, so a relative folder is walked
  // whatever the process's current folder is. Only a plain folder is walked:
  // links, junctions, hidden and read-only folders are not.
  const bool plainFolder = _FileSystem->attributes(path) == "D";
  return _addFound(plainFolder ? CollectFiles(*_FileSystem, path, _BaseDir)
                               : SelectFile(*_FileSystem, path, _BaseDir));
}

}  // namespace deploycore
