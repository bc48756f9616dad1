/*
 * Lets the C interface call the command's C++ objects. Each bridge fills a C struct with a context
 * pointer and plain functions; the library passes the context back, and the function casts it to
 * the object, turns a null target into an absent one and keeps exceptions in. ProjectModelBridge
 * also remembers which lists it answered empty.
 */
#include "host_bridges.h"

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "shown_text.h"

namespace deploycore::cli {

namespace {

// No exception may leave a callback into the C interface.

template <Level level>
void DEPLOYER_CALL Print(void* context, const char* text) {
  try {
    // The context is the ConsoleOutput given to PrinterBridge. The level is a template argument
    // because the C signature has no place for it.
    if (text != nullptr) static_cast<ConsoleOutput*>(context)->print(level, text);
  } catch (...) {
  }
}

std::optional<std::string> TargetOf(const char* target) {
  return target ? std::optional<std::string>(target) : std::nullopt;
}

std::string NameOf(const char* target) { return target ? ShownName(target) : "(none)"; }

template <TargetStep step>
int DEPLOYER_CALL RunStep(void* context, const char* target) {
  try {
    return static_cast<TargetCommandHost*>(context)->run(TargetOf(target)) ? 1 : 0;
  } catch (...) {
    // An exception gives the same answer as a run that returned false.
    return 0;
  }
}

}  // namespace

// The struct keeps the address of output, so output must outlive the bridge.
PrinterBridge::PrinterBridge(ConsoleOutput& output, bool takesDebug)
    : _Printer{&output, &Print<Level::Out>, &Print<Level::Verbose>,
               takesDebug ? &Print<Level::Debug> : nullptr} {}

// The context is this object's own address, so a copied struct would still point at the first
// bridge. The model is held by reference and must live as long as the bridge.
ProjectModelBridge::ProjectModelBridge(const ProjectModel& model)
    : _Source(model), _Model{this, &BaseDir, &SourceFiles, &BuildResult} {}

const char* DEPLOYER_CALL ProjectModelBridge::BaseDir(void* context, const char* target) {
  try {
    auto* self = static_cast<ProjectModelBridge*>(context);
    const std::optional<std::string> folder = self->_Source.baseFolderOf(TargetOf(target));
    if (!folder) return nullptr;
    // The returned text has to outlive this call, so it is kept in the member; the next base
    // folder answered overwrites it.
    self->_LastBaseDir = *folder;
    return self->_LastBaseDir.c_str();
  } catch (...) {
    return nullptr;
  }
}

void DEPLOYER_CALL ProjectModelBridge::SourceFiles(void* context, const char* target,
                                                   DeployerNameList* list, DeployerAddName add) {
  try {
    auto* self = static_cast<ProjectModelBridge*>(context);
    const std::vector<std::string> files = self->_Source.sourceFilesOf(TargetOf(target));
    if (files.empty()) self->_noteNoSourceFiles(TargetOf(target));
    // The names live in the local vector, so each pointer is good only until this function
    // returns.
    for (const std::string& file : files) add(list, file.c_str());
  } catch (...) {
  }
}

void ProjectModelBridge::_noteNoSourceFiles(const std::optional<std::string>& target) {
  std::string what =
      "the source files of target " + (target ? ShownName(*target) : std::string("(none)"));
  // A target folder that is not there is the likely mistake (a typo in the
  // target's name or base folder): say so rather than leave "no files".
  const std::optional<std::string> folder = _Source.baseFolderOf(target);
  // The folder is a native path and the file system takes the core's form. Without a base folder,
  // or with one that exists, the note stays plain.
  if (folder &&
      !platform::NativeFileSystem().attributes(platform::FromNativePath(*folder)).exists()) {
    what += " (its base folder " + ShownName(*folder) + " does not exist)";
  }
  _EmptyAnswers.push_back(what);
}

std::shared_ptr<const platform::SourceListing> ProjectModelBridge::sourceListingOf(
    const std::optional<std::string>& target) {
  // Takes the walk out of the model. A null listing is not noted; one without names is, as in
  // SourceFiles.
  std::shared_ptr<const platform::SourceListing> listing = _Source.handOverSourceListing(target);
  if (listing && listing->names.empty()) _noteNoSourceFiles(target);
  return listing;
}

void DEPLOYER_CALL ProjectModelBridge::BuildResult(void* context, const char* target,
                                                   DeployerNameList* list, DeployerAddName add) {
  try {
    auto* self = static_cast<ProjectModelBridge*>(context);
    const std::vector<std::string> files = self->_Source.buildResultOf(TargetOf(target));
    if (files.empty())
      self->_EmptyAnswers.push_back("the build result of target " + NameOf(target));
    for (const std::string& file : files) add(list, file.c_str());
  } catch (...) {
  }
}

DeploymentHostBridge::DeploymentHostBridge(TargetCommandHost& host)
    : _Host{&host, &RunStep<TargetStep::Prepare>, &RunStep<TargetStep::Finalize>} {}

}  // namespace deploycore::cli
