#pragma once

#include <string>
#include <vector>

#include "console_output.h"
#include "deployer.h"
#include "platform/host_objects.h"
#include "project_model.h"
#include "target_commands.h"

namespace deploycore::cli {

/// The printer the command registers with the library: every level goes to
/// a ConsoleOutput. Without `takesDebug` the library is told that nobody
/// takes debug texts, so it does not make them.
class PrinterBridge {
 public:
  explicit PrinterBridge(ConsoleOutput& output, bool takesDebug = true);
  PrinterBridge(const PrinterBridge&) = delete;
  PrinterBridge& operator=(const PrinterBridge&) = delete;
  const DeployerHostPrinter* get() const { return &_Printer; }

 private:
  DeployerHostPrinter _Printer;
};

/// The project model as the library asks it, through the C interface; the
/// linked core also takes the default source files from it with the rows of
/// the model's walk (sourceListingOf), handed over to it.
class ProjectModelBridge : public platform::SourceListings {
 public:
  explicit ProjectModelBridge(const ProjectModel& model);
  ProjectModelBridge(const ProjectModelBridge&) = delete;
  ProjectModelBridge& operator=(const ProjectModelBridge&) = delete;
  const DeployerProjectModel* get() const { return &_Model; }

  /// The lists answered empty, in order: "the build result of target service",
  /// which the command names when the run failed.
  const std::vector<std::string>& emptyAnswers() const { return _EmptyAnswers; }

  std::shared_ptr<const platform::SourceListing> sourceListingOf(
      const std::optional<std::string>& target) override;

 private:
  /// Notes an empty answer for the source files of `target`.
  void _noteNoSourceFiles(const std::optional<std::string>& target);
  static const char* DEPLOYER_CALL BaseDir(void* context, const char* target);
  static void DEPLOYER_CALL SourceFiles(void* context, const char* target, DeployerNameList* list,
                                        DeployerAddName add);
  static void DEPLOYER_CALL BuildResult(void* context, const char* target, DeployerNameList* list,
                                        DeployerAddName add);

  const ProjectModel& _Source;
  std::string _LastBaseDir;  ///< the text of the latest base-folder answer
  std::vector<std::string> _EmptyAnswers;
  DeployerProjectModel _Model;
};

/// The per-target preparation and finalization as the library calls it.
class DeploymentHostBridge {
 public:
  explicit DeploymentHostBridge(TargetCommandHost& host);
  DeploymentHostBridge(const DeploymentHostBridge&) = delete;
  DeploymentHostBridge& operator=(const DeploymentHostBridge&) = delete;
  const DeployerHost* get() const { return &_Host; }

 private:
  DeployerHost _Host;
};

}  // namespace deploycore::cli
