// The C interface: DEPLOYER and SETDEPLOYERPRINTER, and the adapters from the
// host's C structs to the project model and host objects of the core. It
// alone keeps the printer the host registered: each call makes its printer
// from it and hands it down (a run in its PublishContext). Nothing
// thrown inside the library crosses it: an exception that ends a call, on
// the calling thread or a worker, becomes message 75 and a false answer.
// Every text crosses it in the host's encoding (platform/host_text.h):
// converted on the way in and on the way out.
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "deployer/c_interface.h"

#include "deployer/deployer_driver.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/host_text.h"
#include "platform/native_path.h"
#include "platform/project_folder.h"
#include "target/publish_context.h"
#include "util/worker_pool.h"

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
  /// What an add threw (no memory for the name): it may not pass through the
  /// host's frames, so it is thrown again once the host's call has returned.
  std::exception_ptr failure;
};

namespace deploycore {

namespace {

/// The list that the host may fill right now (calls come one at a time).
DeployerNameList* g_OpenList = nullptr;

/// A path from the host as a library path.
std::string LibraryPathOf(const char* hostPath) {
  return platform::FromNativePath(platform::FromHostEncoding(hostPath));
}

void DEPLOYER_CALL AddName(DeployerNameList* list, const char* name) {
  try {
    if (list == nullptr || list != g_OpenList || name == nullptr || list->failure) return;
    list->names.push_back(LibraryPathOf(name));
  } catch (...) {
    if (list != nullptr && list == g_OpenList) list->failure = std::current_exception();
  }
}

/// What message 75 says of an exception.
std::string DescriptionOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

/// A text (a target name) handed to the host for the length of one call.
class HostText {
 public:
  explicit HostText(const std::optional<std::string>& text)
      : _Text(text ? std::optional<std::string>(platform::ToHostEncoding(*text)) : std::nullopt) {}
  const char* get() const { return _Text ? _Text->c_str() : nullptr; }

 private:
  std::optional<std::string> _Text;
};

using ListCall = void(DEPLOYER_CALL*)(void*, const char*, DeployerNameList*, DeployerAddName);

/// The core's view of the host's project model; answers come in as native paths.
class CProjectModel : public platform::ProjectModel {
 public:
  explicit CProjectModel(const DeployerProjectModel* model,
                         platform::SourceListings* listings = nullptr)
      : _Model(model), _Listings(listings) {}

  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    if (_Model == nullptr || _Model->getTargetBaseDirByTarget == nullptr) return std::nullopt;
    const char* answer = _Model->getTargetBaseDirByTarget(_Model->context, HostText(target).get());
    if (answer == nullptr) return std::nullopt;
    return LibraryPathOf(answer);
  }
  std::vector<std::string> getSourceFilesByTarget(
      const std::optional<std::string>& target) override {
    return collect(_Model ? _Model->getSourceFilesByTarget : nullptr, target);
  }
  std::vector<std::string> getBuildResultByTarget(
      const std::optional<std::string>& target) override {
    return collect(_Model ? _Model->getBuildResultByTarget : nullptr, target);
  }
  std::shared_ptr<const platform::SourceListing> getSourceListingByTarget(
      const std::optional<std::string>& target) override {
    return _Listings ? _Listings->sourceListingOf(target) : nullptr;
  }

 private:
  std::vector<std::string> collect(ListCall call, const std::optional<std::string>& target) {
    if (call == nullptr) return {};
    DeployerNameList list;
    DeployerNameList* const outer = g_OpenList;
    g_OpenList = &list;
    call(_Model->context, HostText(target).get(), &list, &AddName);
    g_OpenList = outer;
    // A list that lost a name is no list to publish by.
    if (list.failure) std::rethrow_exception(list.failure);
    return std::move(list.names);
  }

  const DeployerProjectModel* _Model;
  platform::SourceListings* _Listings;
};

/// The core's view of the host's per-target preparation and finalization.
class CDeploymentHost : public platform::DeploymentHost {
 public:
  explicit CDeploymentHost(const DeployerHost& host) : _Host(host) {}

  bool prepareDeployment(const std::optional<std::string>& target) override {
    return _Host.prepareDeployment(_Host.context, HostText(target).get()) != 0;
  }
  bool finalizeDeployment(const std::optional<std::string>& target) override {
    return _Host.finalizeDeployment(_Host.context, HostText(target).get()) != 0;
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
    if (const auto member = call(level)) {
      member(_Printer.context, platform::ToHostEncoding(text).c_str());
    }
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
/// The core's view of it (nullptr while none is registered). A printer made
/// from it keeps the view it was made with, so a call prints to the printer
/// registered when it began.
std::shared_ptr<platform::HostPrinter> g_HostPrinter;

void RegisterHostPrinter(const DeployerHostPrinter* printer) {
  g_RegisteredPrinter = printer;
  // A new view per registration: a printer made earlier keeps the old one.
  g_HostPrinter = printer ? std::make_shared<CHostPrinter>(*printer) : nullptr;
}

/// The answer of a call that an exception ended: false, and message 75 to
/// the printer of the call (when it got as far as making one, else to the
/// registered printer). The work has unwound by now and given back its
/// memory; should even the line fail, the answer is false all the same.
int Stopped(const std::exception_ptr& failure, StdOutPrinter* printer) noexcept {
  try {
    if (printer != nullptr) {
      PrintOutLine(*printer, kMessageStoppedUnexpectedly, DescriptionOf(failure));
    } else {
      StdOutPrinter registered(g_HostPrinter);
      PrintOutLine(registered, kMessageStoppedUnexpectedly, DescriptionOf(failure));
    }
  } catch (...) {
  }
  return 0;
}

std::string ConfigurationOf(const char* configuration) {
  return configuration ? platform::FromHostEncoding(configuration) : std::string();
}

/// The project folder in library form; a missing one is the empty text,
/// which the run reports.
std::string ProjectFolderOf(const char* projectDir) {
  if (projectDir == nullptr) return std::string();
  return platform::FromNativePath(
      platform::FullProjectFolder(platform::FromHostEncoding(projectDir)));
}

int RunOn(platform::FileSystem& fileSystem, const char* projectDir, const char* projectFile,
          const DeployerProjectModel* model, const char* configuration,
          ActionObserver* observer = nullptr, unsigned workers = 0, bool waitForOtherRuns = true,
          platform::SourceListings* listings = nullptr) {
  // The run's own hold on its printer: the host may make another the
  // class-level one (setPrinter) while the run prints.
  std::shared_ptr<StdOutPrinter> printer;
  try {
    if (projectFile == nullptr) return 0;
    // Every run becomes the class-level printer, made from the printer
    // registered now.
    Deployer::setPrinter(g_HostPrinter);
    printer = Deployer::Printer();
    CProjectModel projectModel(model, listings);
    const PublishContext context{fileSystem, *printer, observer,
                                 workers > 0 ? workers : DefaultWorkerCount()};
    return Deployer::run(context, ProjectFolderOf(projectDir),
                         platform::FromHostEncoding(projectFile), &projectModel,
                         ConfigurationOf(configuration), waitForOtherRuns)
               ? 1
               : 0;
  } catch (...) {
    return Stopped(std::current_exception(), printer.get());
  }
}

/// The host's fifth argument is not used: a run prints to the registered
/// printer.
int DEPLOYER_CALL Run(const char* projectDir, const char* projectFile,
                      const DeployerProjectModel* model, const char* configuration,
                      const void* /*printer*/) {
  return RunOn(platform::NativeFileSystem(), projectDir, projectFile, model, configuration);
}

/// prepare and finalize print (only about arguments they can not use) to the
/// printer registered when they are called; the class-level printer stays.
template <typename Ask>
int AskHost(const char* projectDir, const char* projectFile, const DeployerHost* host,
            const char* configuration, Ask ask) {
  std::unique_ptr<StdOutPrinter> printer;
  try {
    if (projectFile == nullptr) return 0;
    if (host == nullptr) return 0;
    printer = std::make_unique<StdOutPrinter>(g_HostPrinter);
    CDeploymentHost deploymentHost(*host);
    return ask(platform::NativeFileSystem(), *printer, ProjectFolderOf(projectDir),
               platform::FromHostEncoding(projectFile), &deploymentHost,
               ConfigurationOf(configuration))
               ? 1
               : 0;
  } catch (...) {
    return Stopped(std::current_exception(), printer.get());
  }
}

int DEPLOYER_CALL Prepare(const char* projectDir, const char* projectFile, const DeployerHost* host,
                          const char* configuration) {
  if (host != nullptr && host->prepareDeployment == nullptr) return 0;
  return AskHost(projectDir, projectFile, host, configuration,
                 [](auto&&... arguments) { return Deployer::prepare(arguments...); });
}

int DEPLOYER_CALL Finalize(const char* projectDir, const char* projectFile,
                           const DeployerHost* host, const char* configuration) {
  if (host != nullptr && host->finalizeDeployment == nullptr) return 0;
  return AskHost(projectDir, projectFile, host, configuration,
                 [](auto&&... arguments) { return Deployer::finalize(arguments...); });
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

/// The host's argument is not used: the new printer prints to the registered
/// one.
const DeployerClass* DEPLOYER_CALL SetPrinter(const void* /*ignored*/) {
  try {
    Deployer::setPrinter(g_HostPrinter);
  } catch (...) {
  }
  return &kDeployerClass;
}

}  // namespace

std::shared_ptr<platform::HostPrinter> HostPrinterOf(const DeployerHostPrinter& printer) {
  return std::make_shared<CHostPrinter>(printer);
}

std::unique_ptr<platform::ProjectModel> ProjectModelOf(const DeployerProjectModel* model,
                                                       platform::SourceListings* listings) {
  return std::make_unique<CProjectModel>(model, listings);
}

int RunOnFileSystem(platform::FileSystem& fileSystem, const char* projectDir,
                    const char* projectFile, const DeployerProjectModel* model,
                    const char* configuration, ActionObserver* observer, unsigned workers,
                    bool waitForOtherRuns, platform::SourceListings* listings) {
  return RunOn(fileSystem, projectDir, projectFile, model, configuration, observer, workers,
               waitForOtherRuns, listings);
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
