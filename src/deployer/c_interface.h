#pragma once

// What the C interface offers a host that is linked with the library, beyond
// the exported entry points.

#include <deployer.h>

#include <memory>

namespace platform {
class FileSystem;
class HostPrinter;
class ProjectModel;
class SourceListings;
}  // namespace platform

namespace deploycore {

class ActionObserver;

/// The run of DEPLOYER() on `fileSystem` instead of the native one (the
/// command's dry run hands in a pretending one); arguments and result as there.
/// `observer`, when given, is told what the run plans and does; `workers`
/// threads list and copy (0: one per core). With `waitForOtherRuns` false a
/// run that finds another publishing into its configuration's folder stops at
/// once instead of waiting for it. `listings`, when given, hands the source
/// files of the targets it walked itself with their rows (the command's own
/// model); for the others `model` answers.
int RunOnFileSystem(platform::FileSystem& fileSystem, const char* projectDir,
                    const char* projectFile, const DeployerProjectModel* model,
                    const char* configuration, ActionObserver* observer = nullptr,
                    unsigned workers = 0, bool waitForOtherRuns = true,
                    platform::SourceListings* listings = nullptr);

/// The core's view of a host's printer struct, as a registered one is seen:
/// texts in the host's encoding, a NULL member drops its level. It keeps
/// `printer`'s address, which must outlive it.
std::shared_ptr<platform::HostPrinter> HostPrinterOf(const DeployerHostPrinter& printer);

/// The core's view of a host's project model struct, as a run asks it: target
/// names in the host's encoding, answers read as native paths; NULL (or a NULL
/// member) answers nothing. It keeps `model`'s address, which must outlive it.
std::unique_ptr<platform::ProjectModel> ProjectModelOf(
    const DeployerProjectModel* model, platform::SourceListings* listings = nullptr);

}  // namespace deploycore
