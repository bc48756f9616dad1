#pragma once

// What the C interface offers a host that is linked with the library, beyond
// the exported entry points.

#include <deployer.h>

namespace platform {
class FileSystem;
}

namespace deploycore {

class ActionObserver;

/// The run of DEPLOYER() on `fileSystem` instead of the native one (the
/// command's dry run hands in a pretending one); arguments and result as there.
/// `observer`, when given, is told what the run plans and does; `workers`
/// threads list and copy (0: one per core). With `waitForOtherRuns` false a
/// run that finds another publishing into its configuration's folder stops at
/// once instead of waiting for it.
int RunOnFileSystem(platform::FileSystem& fileSystem, const char* projectDir,
                    const char* projectFile, const DeployerProjectModel* model,
                    const char* configuration, ActionObserver* observer = nullptr,
                    unsigned workers = 0, bool waitForOtherRuns = true);

}  // namespace deploycore
