#pragma once

// A project on disk for the tests of `deploycore check`.

#include <string>
#include <string_view>
#include <vector>

#include "check_warning.h"
#include "deploy_file_check.h"
#include "platform/native_path.h"
#include "platform/testing/temp_folder.h"
#include "project_location.h"
#include "project_model.h"

namespace deploycore::cli::testing {

/// A temporary project folder with the project file Shop.proj and no model
/// file: every target's base folder is the folder named after it.
class CheckProject {
 public:
  CheckProject() { _Folder.writeFile("Shop.proj", ""); }

  /// Writes a file of the project (`name` in library form: "web\\web.config").
  bool write(std::string_view name, std::string_view content = "x") const {
    return _Folder.writeFile(name, content);
  }

  ProjectLocation location(const std::string& configuration = "") const {
    return LocateProject(platform::ToNativePath(_Folder.pathOf("Shop.proj")), configuration);
  }

  DeployFileCheck check(const std::string& configuration = "",
                        const TargetFiles& files = TargetFiles::Walked(),
                        const std::vector<std::string>& ignored = {}) const {
    const ProjectLocation project = location(configuration);
    return CheckDeployFile(project, ProjectModel(project.projectFile.parent_path()), files,
                           ignored);
  }

  /// The warnings as shown, with paths relative to the project folder and `/`
  /// for every separator.
  std::vector<std::string> shown(const CheckWarnings& warnings) const {
    const std::string folder = platform::ToNativePath(_Folder.path());
    std::vector<std::string> lines;
    for (const CheckWarning& warning : warnings) {
      std::string line = FormatWarning(warning);
      if (line.starts_with(folder)) line.erase(0, folder.size());
      for (char& c : line) {
        if (c == '\\') c = '/';
      }
      lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> warnings(const std::string& configuration = "",
                                    const TargetFiles& files = TargetFiles::Walked(),
                                    const std::vector<std::string>& ignored = {}) const {
    return shown(check(configuration, files, ignored).warnings);
  }

  const platform::testing::TempFolder& folder() const { return _Folder; }

 private:
  platform::testing::TempFolder _Folder;
};

}  // namespace deploycore::cli::testing
