// The transformation of a target's configuration files: a white-listed
// .config file that must be copied and has a transform file beside it gets
// the merged document, which the copy step writes in place of a copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "configtransform/top_element.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "messages/std_out_printer.h"
#include "platform/file_system.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/file_helpers.h"
#include "util/parallel_slices.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

/// A parsed document whose nodes are all of the merge's class.
struct ConfigDocument {
  std::shared_ptr<platform::XmlNode> document;
  ConfigTransformNode* root = nullptr;
};

/// Reads and parses one file; absent with a description of what failed (the
/// system's error text, or the reader's with line and column).
std::optional<ConfigDocument> ReadConfigDocument(platform::FileSystem& fileSystem,
                                                 const std::string& path, std::string& failure) {
  std::uint32_t error = 0;
  const std::optional<std::string> text = ReadWholeFile(fileSystem, path, error);
  if (!text) {
    failure = fileSystem.errorText(error);
    return std::nullopt;
  }
  platform::XmlParseResult parsed =
      platform::XmlSimpleParser(*text, ConfigTransformNode::Register());
  if (!parsed) {
    failure = parsed.error;
    return std::nullopt;
  }
  auto* root = dynamic_cast<ConfigTransformNode*>(parsed.document.get());
  if (root == nullptr) {
    failure = "the document was not read as a configuration document";
    return std::nullopt;
  }
  return ConfigDocument{std::move(parsed.document), root};
}

/// True when the file `path` holds exactly `text`; false too when it can not
/// be read.
bool SameAsFile(platform::FileSystem& fileSystem, const std::string& text,
                const std::string& path) {
  std::uint32_t error = 0;
  const std::optional<std::string> content = ReadWholeFile(fileSystem, path, error);
  return content && *content == text;
}

bool IsConfigurationFile(const FileItem& entry) { return HasConfigExtension(entry.FQName()); }

/// The positions (from 1) of the configuration files of `list`, in list
/// order, looked for on the threads of `slices`.
std::vector<int> ConfigurationFilesOf(const FileList& list, ParallelSlices& slices) {
  std::vector<char> isConfiguration(static_cast<std::size_t>(list.len()));
  slices.run(isConfiguration.size(), [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      isConfiguration[i] = IsConfigurationFile(*list.get(static_cast<int>(i + 1))) ? 1 : 0;
    }
  });
  std::vector<int> positions;
  for (std::size_t i = 0; i < isConfiguration.size(); ++i) {
    if (isConfiguration[i] != 0) positions.push_back(static_cast<int>(i + 1));
  }
  return positions;
}

}  // namespace

DeployTarget& DeployTarget::transformConfFiles() {
  StdOutPrinter& printer = _Context.printer;
  ParallelSlices& slices = ExecutorOf(_Context);
  for (const int position : ConfigurationFilesOf(_WhiteList, slices)) {
    FileItem& entry = *_WhiteList.get(position);
    if (isHeldBack(entry)) continue;
    if (!entry.getMustCopy()) {
      PrintDebugLine(printer, kMessageNoTransformation, entry.getFQName());
      continue;
    }
    const std::optional<std::string> transformFile = transformFileOf(entry);
    if (!transformFile) continue;
    const std::string* const published = _TransformFiles.publishedCopyOf(entry);
    if (published == nullptr) {
      PrintVerboseLine(printer, kMessageTransform, entry.getFQName(), *transformFile);
      // A file that can not be merged is not deployed at all in this run: an
      // untransformed copy must never take the place of the transformed one.
      if (!_transformConfFile(entry, *transformFile, printer)) holdBack(entry);
      continue;
    }
    // Merged in memory first: the published copy is up to date when it holds
    // just what merging would write, and then nothing of the merge is shown.
    const auto held = std::make_shared<HeldLines>(printer);
    StdOutPrinter heldPrinter(held);
    std::optional<std::string> merged;
    if (_transformConfFile(entry, *transformFile, heldPrinter, &merged)) {
      if (merged && SameAsFile(_Context.fileSystem, *merged, *published)) {
        entry.setConfigData(nullptr);
        entry.setMustCopy(false);
        PrintDebugLine(printer, kMessageNoTransformation, entry.getFQName());
        continue;
      }
      PrintVerboseLine(printer, kMessageTransform, entry.getFQName(), *transformFile);
      held->handOn(printer);
    } else {
      holdBack(entry);
    }
  }
  return *this;
}

void DeployTarget::compareMergeWith(const FileItem& entry, std::string publishedCopy) {
  _TransformFiles.compareWith(entry, std::move(publishedCopy));
}

std::optional<std::string> DeployTarget::transformFileOf(const FileItem& entry) {
  if (!IsConfigurationFile(entry)) return std::nullopt;
  if (const std::optional<std::string>* known = _TransformFiles.known(entry)) return *known;
  const std::string expected = PathRenameExtension(entry.getFQName(), _ConfigDeployExtension);
  FileInAnyCase found;
  if (!expected.empty()) found = _TransformFiles.find(expected);
  if (!found.several.empty()) {
    if (ActionObserver* observer = _Context.observer) {
      observer->fileHandled({.action = FileAction::Failed,
                             .reason = ActionReason::SeveralInOtherCase,
                             .destinationDir = _DestinationDir,
                             .target = getName(),
                             .path = DestinationPlaceOf(_DestinationDir, entry.RelName()),
                             .source = entry.getFQName(),
                             .messages = {kMessageSeveralInOtherCase}});
    }
    PrintOutLine(_Context.printer, kMessageSeveralInOtherCase, expected,
                 JoinedNames(found.several));
    holdBack(entry);
  }
  return _TransformFiles.remember(entry, std::move(found.path));
}

void DeployTarget::_tellUnmerged(const FileItem& entry, const std::string& transformFile,
                                 bool transformLineHeld, ActionReason reason, int message,
                                 const std::string& errorText) {
  const std::string& configFile = entry.getFQName();
  // The Transform line, where it was held back for the comparison, comes
  // first, as it does without one.
  if (transformLineHeld) {
    PrintVerboseLine(_Context.printer, kMessageTransform, configFile, transformFile);
  }
  if (ActionObserver* observer = _Context.observer) {
    observer->fileHandled({.action = FileAction::Failed,
                           .reason = reason,
                           .destinationDir = _DestinationDir,
                           .target = getName(),
                           .path = DestinationPlaceOf(_DestinationDir, entry.RelName()),
                           .source = configFile,
                           .errorText = errorText,
                           .messages = {kMessageTransform, message}});
  }
}

bool DeployTarget::_transformConfFile(FileItem& entry, const std::string& transformFile,
                                      StdOutPrinter& mergePrinter,
                                      std::optional<std::string>* mergedText) {
  std::string failure;
  const std::string& configFile = entry.getFQName();
  std::optional<ConfigDocument> config =
      ReadConfigDocument(_Context.fileSystem, configFile, failure);
  std::optional<ConfigDocument> transform;
  const std::string* failedFile = &configFile;
  if (config) {
    transform = ReadConfigDocument(_Context.fileSystem, transformFile, failure);
    failedFile = &transformFile;
  }
  // A failure is told at once.
  if (!config || !transform) {
    _tellUnmerged(entry, transformFile, mergedText != nullptr, ActionReason::ConfigUnreadable,
                  kMessageConfigFileUnreadable, failure);
    PrintOutLine(_Context.printer, kMessageConfigFileUnreadable, configFile, *failedFile, failure);
    return false;
  }
  // The two top elements are never merged, only their children: a transform
  // whose top element is named otherwise would merge nothing at all.
  const std::string configTop = TopElementName(*config->root);
  const std::string transformTop = TopElementName(*transform->root);
  if (!TopElementsAgree(configTop, transformTop)) {
    _tellUnmerged(entry, transformFile, mergedText != nullptr, ActionReason::TopElementDiffers,
                  kMessageTopElementDiffers, std::string());
    PrintOutLine(_Context.printer, kMessageTopElementDiffers, configFile, transformFile,
                 transformTop, configTop);
    return false;
  }
  config->root->transform(*transform->root, mergePrinter);
  if (mergedText) *mergedText = config->root->toXml();
  entry.setConfigData(std::move(config->document),
                      MergedDocumentTimeOf(_Context.fileSystem, configFile, transformFile));
  return true;
}

}  // namespace deploycore
