// The C interface: DEPLOYER and SETDEPLOYERPRINTER, and the adapters from the
// host's C structs to the project model and host objects of the core. Nothing
// thrown inside the library crosses it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deployer/c_interface.h"

#include "deployer/deployer.h"
#include "messages/host_printer_slot.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"

#if defined(_WIN32)
// The .def file names the exports.
#define DEPLOYER_EXPORT
#else
#define DEPLOYER_EXPORT __attribute__((visibility("default")))
#endif

/// The list a host fills through the add callback. It takes names only while
/// the call it was handed to runs; an add after that is ignored.
struct DeployerNameList {
  std::vector<std::string> names;
};

namespace deploycore {

namespace {

/// The list that the host may fill right now (calls come one at a time).
DeployerNameList* g_OpenList = nullptr;

void DEPLOYER_CALL AddName(DeployerNameList* list, const char* name) {
  try {
    if (list == nullptr || list != g_OpenList || name == nullptr) return;
    list->names.push_back(platform::FromNativePath(name));
  } catch (...) {
  }
}

const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

using ListCall = void(DEPLOYER_CALL*)(void*, const char*, DeployerNameList*, DeployerAddName);

/// The core's view of the host's project model; answers come in as native paths.
class CProjectModel : public platform::ProjectModel {
 public:
  explicit CProjectModel(const DeployerProjectModel* model) : _Model(model) {}

  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    if (_Model == nullptr || _Model->getTargetBaseDirByTarget == nullptr) return std::nullopt;
    const char* answer = _Model->getTargetBaseDirByTarget(_Model->context, TextOrNull(target));
    if (answer == nullptr) return std::nullopt;
    return platform::FromNativePath(answer);
  }
  std::vector<std::string> getSourceFilesByTarget(
      const std::optional<std::string>& target) override {
    return collect(_Model ? _Model->getSourceFilesByTarget : nullptr, target);
  }
  std::vector<std::string> getBuildResultByTarget(
      const std::optional<std::string>& target) override {
    return collect(_Model ? _Model->getBuildResultByTarget : nullptr, target);
  }

 private:
  std::vector<std::string> collect(ListCall call, const std::optional<std::string>& target) {
    if (call == nullptr) return {};
    DeployerNameList list;
    DeployerNameList* const outer = g_OpenList;
    g_OpenList = &list;
    call(_Model->context, TextOrNull(target), &list, &AddName);
    g_OpenList = outer;
    return std::move(list.names);
  }

  const DeployerProjectModel* _Model;
};

/// The core's view of the host's per-target preparation and finalization.
class CDeploymentHost : public platform::DeploymentHost {
 public:
  explicit CDeploymentHost(const DeployerHost& host) : _Host(host) {}

  bool prepareDeployment(const std::optional<std::string>& target) override {
    return _Host.prepareDeployment(_Host.context, TextOrNull(target)) != 0;
  }
  bool finalizeDeployment(const std::optional<std::string>& target) override {
    return _Host.finalizeDeployment(_Host.context, TextOrNull(target)) != 0;
  }

 private:
  const DeployerHost& _Host;
};

/// The core's view of the printer the host registered. It keeps the host's
/// pointer, never a copy of the struct: a member the host changes later takes
/// effect, and a NULL member drops its level.
class CHostPrinter : public platform::HostPrinter {
 public:
  explicit CHostPrinter(const DeployerHostPrinter& printer) : _Printer(printer) {}

  bool takes(Level level) const override { return call(level) != nullptr; }
  void print(Level level, const std::string& text) override {
    if (const auto member = call(level)) member(_Printer.context, text.c_str());
  }

 private:
  using Call = void(DEPLOYER_CALL*)(void*, const char*);
  Call call(Level level) const {
    switch (level) {
      case Level::out:
        return _Printer.output;
      case Level::verbose:
        return _Printer.verbose;
      case Level::debug:
        return _Printer.debug;
    }
    return nullptr;
  }

  const DeployerHostPrinter& _Printer;
};

/// The printer struct the host registered last; SETDEPLOYERPRINTER yields it.
const DeployerHostPrinter* g_RegisteredPrinter = nullptr;

void RegisterHostPrinter(const DeployerHostPrinter* printer) {
  g_RegisteredPrinter = printer;
  // A new view per registration: a printer made earlier keeps the old one.
  SetHostPrinter(printer ? std::make_shared<CHostPrinter>(*printer) : nullptr);
}

std::string ConfigurationOf(const char* configuration) {
  return configuration ? std::string(configuration) : std::string();
}

int RunOn(platform::FileSystem& fileSystem, const char* projectDir, const char* projectFile,
          const DeployerProjectModel* model, const char* configuration, const void* printer,
          ActionObserver* observer = nullptr, unsigned workers = 0, bool waitForOtherRuns = true) {
  try {
    if (projectDir == nullptr || projectFile == nullptr) return 0;
    CProjectModel projectModel(model);
    return Deployer::run(fileSystem, platform::FromNativePath(projectDir), projectFile,
                         &projectModel, ConfigurationOf(configuration), printer, observer, workers,
                         waitForOtherRuns)
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

int DEPLOYER_CALL Run(const char* projectDir, const char* projectFile,
                      const DeployerProjectModel* model, const char* configuration,
                      const void* printer) {
  return RunOn(platform::NativeFileSystem(), projectDir, projectFile, model, configuration,
               printer);
}

int DEPLOYER_CALL Prepare(const char* projectDir, const char* projectFile, const DeployerHost* host,
                          const char* configuration) {
  try {
    if (projectDir == nullptr || projectFile == nullptr) return 0;
    if (host == nullptr || host->prepareDeployment == nullptr) return 0;
    CDeploymentHost deploymentHost(*host);
    return Deployer::prepare(platform::FromNativePath(projectDir), projectFile, &deploymentHost,
                             ConfigurationOf(configuration))
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

int DEPLOYER_CALL Finalize(const char* projectDir, const char* projectFile,
                           const DeployerHost* host, const char* configuration) {
  try {
    if (projectDir == nullptr || projectFile == nullptr) return 0;
    if (host == nullptr || host->finalizeDeployment == nullptr) return 0;
    CDeploymentHost deploymentHost(*host);
    return Deployer::finalize(platform::FromNativePath(projectDir), projectFile, &deploymentHost,
                              ConfigurationOf(configuration))
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

const DeployerClass* DEPLOYER_CALL SetPrinter(const void* ignored);

const void* DEPLOYER_CALL GetPrinter() {
  try {
    return Deployer::getPrinter();
  } catch (...) {
    return nullptr;
  }
}

const DeployerClass kDeployerClass = {&Run, &Prepare, &Finalize, &SetPrinter, &GetPrinter};

const DeployerClass* DEPLOYER_CALL SetPrinter(const void* ignored) {
  try {
    Deployer::setPrinter(ignored);
  } catch (...) {
  }
  return &kDeployerClass;
}

}  // namespace

int RunOnFileSystem(platform::FileSystem& fileSystem, const char* projectDir,
                    const char* projectFile, const DeployerProjectModel* model,
                    const char* configuration, ActionObserver* observer, unsigned workers,
                    bool waitForOtherRuns) {
  return RunOn(fileSystem, projectDir, projectFile, model, configuration, nullptr, observer,
               workers, waitForOtherRuns);
}

}  // namespace deploycore

extern "C" {

DEPLOYER_EXPORT const DeployerClass* DEPLOYER_CALL DEPLOYER(void) {
  return &deploycore::kDeployerClass;
}

DEPLOYER_EXPORT const DeployerHostPrinter* DEPLOYER_CALL
SETDEPLOYERPRINTER(const DeployerHostPrinter* printer) {
  try {
    if (printer != DEPLOYER_PRINTER_UNCHANGED) deploycore::RegisterHostPrinter(printer);
    return deploycore::g_RegisteredPrinter;
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
