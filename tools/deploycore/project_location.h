#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "command_line.h"
#include "project_model.h"

namespace deploycore::cli {

/// Where a project is, as the command hands it to the library.
struct ProjectLocation {
  std::filesystem::path projectFile;  ///< absolute, native
  std::string projectDir;             ///< native, ending with a separator
  std::string fileName;               ///< the project file's name, no folder
  std::string configuration;          ///< lower case; empty for none (and for "default")
  std::filesystem::path deployFile;   ///< the deploy file the library reads (or looks for)
};

/// The project of a command line: the project file made absolute, its folder,
/// and the deploy file that belongs to it and the configuration.
ProjectLocation LocateProject(const std::string& projectFile, const std::string& configuration);

/// Loads the project model: the file --model names (which must exist), else
/// <stem>.model.json when it exists, else the defaults. False after writing
/// the error to `err`.
bool LoadProjectModel(const Invocation& invocation, const ProjectLocation& project,
                      ProjectModel& model, std::ostream& err);

/// True when something (a file, or a folder by mistake) stands where the
/// project's deploy file is looked for.
bool DeployFileExists(const ProjectLocation& project);

/// The deploy file's path as a message shows it.
std::string DisplayPath(const std::filesystem::path& path);

}  // namespace deploycore::cli
