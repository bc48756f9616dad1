#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/host_objects.h"

namespace deploycore::check {

/// The project whose deploy file is checked, as a publication of it would
/// meet it: every file is read through `fileSystem`, every target is asked of
/// `model`. Paths are the library's texts (`\` separators).
struct CheckedProject {
  platform::FileSystem& fileSystem;
  platform::ProjectModel& model;
  std::string projectDir;     ///< ends with `\`
  std::string projectFile;    ///< the project file's name, no folder
  std::string configuration;  ///< lower case; empty for none (and for "default")
  std::string deployFile;     ///< the deploy file publishing reads (or looks for)
  /// The deploy file as findings name it (the command shows native paths).
  std::string shownDeployFile;
  /// Threads for the folder walks (see WorkerPool); 1 keeps to the calling thread.
  unsigned workers = 1;

  /// The configuration's folder below .deploy: `<project>\.deploy\<configuration or default>`.
  std::string getConfigurationFolder() const;
};

}  // namespace deploycore::check
