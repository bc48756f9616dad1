/*
 * Turns the attributes of one target's XML node into checked settings and later lets go of the
 * entries collected under them. setup() has to succeed before collectFiles(), which works from the
 * deploy rule, pattern lists, base folder and publish folder identity stored here. plan() then
 * sorts the collected entries into the black and white lists, and releaseEntries() empties
 * collectors and lists together.
 */
#include "target/deploy_target.h"

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/host_objects.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_file_schema.h"
#include "target/publish_root.h"
#include "target/target_rules.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/split_string.h"
#include "util/text.h"

namespace deploycore {

// The collectors take the parameter destinationDir, not the member, which is declared after them
// and so is not yet initialised.
DeployTarget::DeployTarget(const PublishContext& context, const std::string& projectRoot,
                           platform::XmlNode* targetNode, platform::ProjectModel* projectModel,
                           const std::string& destinationDir, const std::string& configuration)
    : _Context(context),
      _ProjectRoot(projectRoot),
      _XmlDeployTargetNode(targetNode),
      _OrvRootNode(projectModel),
      _ConfigDeployExtension(ConfigDeployExtension(configuration)),
      _DefaultCollector(context.fileSystem, projectRoot, destinationDir),
      _IncludeCollector(context.fileSystem, projectRoot, destinationDir),
      _ExcludeCollector(context.fileSystem, projectRoot, destinationDir),
      _AssetsCollector(context.fileSystem, projectRoot, destinationDir),
      _IncludeOnceCollection(context.fileSystem, projectRoot, destinationDir),
      _DestinationDir(destinationDir) {}

bool DeployTarget::setup() {
  const platform::XmlNode* node = _XmlDeployTargetNode;
  bool ok = setupTargetName(ReadAttribute(node, kTargetName));
  // After the first false, && skips the remaining calls: their attributes are not read and their
  // fields keep their initial state.
  ok = ok && setupDefaultDeployment(ReadAttribute(node, kTargetDeploy));
  ok = ok && setupInclude(ReadAttribute(node, kTargetInclude));
  ok = ok && setupExclude(ReadAttribute(node, kTargetExclude));
  ok = ok && setupIgnoreAssets(ReadAttribute(node, kTargetIgnoreAssets));
  ok = ok && setupIncludeOnce(ReadAttribute(node, kTargetIncludeOnce));
  // Asked whatever the outcome; with the absent name when the name was rejected.
  _TargetDirectory =
      _OrvRootNode ? _OrvRootNode->getTargetBaseDirByTarget(_TargetName) : std::nullopt;
  if (_TargetDirectory) _TargetDirectory = WithOneSeparator(std::move(*_TargetDirectory));
  // The base folder as the host names it (through its links, if any); below
  // it, a folder another program replaces by a link during the run is not
  // entered.
  if (_TargetDirectory && IsFullyQualified(*_TargetDirectory)) {
    // A base that is not fully qualified stays unconfined; _usableTargetDirectory() refuses it
    // too.
    _ConfinedBase = _Context.fileSystem.confine(*_TargetDirectory);
  }
  // Needed before collecting, because _emptyCollector() passes this identity on to keep the
  // publish folder out.
  _LinkedPublishRoot = IdentityOfLinkedFolder(_Context.fileSystem, PublishRoot(_ProjectRoot));
  return ok;
}

DeployTarget& DeployTarget::addSplittedValue(std::vector<std::string>& sequence,
                                             const std::string& value) {
  // Pieces are appended, so a second setup() would list every pattern twice.
  for (std::string& piece : SplitString(value, ";")) sequence.push_back(std::move(piece));
  return *this;
}

bool DeployTarget::setupTargetName(const std::optional<std::string>& value) {
  if (IsEmptyValue(value)) {
    PrintOutLine(_Context.printer, kMessageTargetWithoutName, value);
    return false;
  }
  _TargetName = value;
  return true;
}

bool DeployTarget::setupDefaultDeployment(const std::optional<std::string>& value) {
  // collectDefault() compares the stored rule exactly with "all", "all-files" and "build-result",
  // so DeployRuleOf's answer is kept, not the raw attribute.
  const std::optional<std::string> rule = DeployRuleOf(value);
  if (!rule) {
    PrintOutLine(_Context.printer, kMessageBadDeployValue, value);
    return false;
  }
  _DefaultDeployment = rule;
  return true;
}

bool DeployTarget::setupInclude(const std::optional<std::string>& value) {
  // An absent attribute is no error: the list stays empty and the rule collects nothing.
  if (value) addSplittedValue(_Include, *value);
  return true;
}

bool DeployTarget::setupExclude(const std::optional<std::string>& value) {
  if (value) addSplittedValue(_Exclude, *value);
  return true;
}

bool DeployTarget::setupIgnoreAssets(const std::optional<std::string>& value) {
  // Set before any check, so an absent value means that assets are collected.
  _IgnoreAssets = false;
  if (!value) return true;
  const std::optional<bool> ignore = IgnoreAssetsOf(value);
  if (!ignore) {
    const std::string answer = ToLower(*value);
    PrintOutLine(_Context.printer, kMessageBadIgnoreAssetsValue, answer);
    return false;
  }
  _IgnoreAssets = *ignore;
  return true;
}

bool DeployTarget::setupIncludeOnce(const std::optional<std::string>& value) {
  if (value) addSplittedValue(_IncludeOnce, *value);
  return true;
}

void DeployTarget::releaseEntries(ParallelSlices& slices) {
  for (FileCollector* collector : {&_DefaultCollector, &_IncludeCollector, &_ExcludeCollector,
                                   &_AssetsCollector, &_IncludeOnceCollection}) {
    collector->releaseFiles(slices);
  }
  _BlackList.release(slices);
  _WhiteList.release(slices);
  // These are bare addresses of entries: one left behind could match a later entry created at the
  // same address and hold it back.
  _HeldBack.clear();
  _TransformFiles.forget();
}

}  // namespace deploycore
