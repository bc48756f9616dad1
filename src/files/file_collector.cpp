#include "files/file_collector.h"

#include "files/directory_selection.h"
#include "platform/file_system.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

/// The folder of the running executable, ending with a backslash.
std::string ExecutableFolder() {
  return RemoveFileName(platform::CurrentFileSystem().executablePath());
}

}  // namespace

FileCollector::FileCollector(const std::optional<std::string>& baseDir,
                             const std::optional<std::string>& destDir)
    : _BaseDir(baseDir ? *baseDir : ExecutableFolder()), _DestDir(destDir) {}

FileCollector& FileCollector::_addFiles(const FileItems& items) {
  _Files.insert(_Files.end(), items.begin(), items.end());
  return *this;
}

bool FileCollector::addFile(const std::string& fileName, const std::optional<std::string>& folder) {
  const FileItems found = SelectFile(PathCombine(folder.value_or(""), fileName), _BaseDir);
  _addFiles(found);
  return !found.empty();
}

bool FileCollector::addFiles(const std::string& folder) {
  const FileItems found = SelectFile(folder + "*", _BaseDir);
  _addFiles(found);
  return !found.empty();
}

bool FileCollector::addItem(const std::string& item) {
  const std::string path = PathCombine(_BaseDir, item);
  // The kind is read from the combined path, so a relative folder is walked
  // whatever the process's current folder is. Only a plain folder is walked:
  // links, junctions, hidden and read-only folders are not.
  const bool plainFolder = platform::CurrentFileSystem().attributes(path) == "D";
  const FileItems found = plainFolder ? CollectFiles(path, _BaseDir) : SelectFile(path, _BaseDir);
  _addFiles(found);
  return !found.empty();
}

}  // namespace deploycore
