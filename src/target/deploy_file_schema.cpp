/*
 * Holds the table of element and attribute names and answers lookups on it. Going down from the
 * document, ChildSchemaOf gives the next element to expect, and ChildElements and ReadAttribute
 * use the table's names to fetch nodes and values.
 */
#include "target/deploy_file_schema.h"

#include "platform/xml/xml_node.h"
#include "util/text.h"

namespace deploycore {

namespace {

// The schemas below keep only spans over these arrays, so the arrays need static storage.
constexpr DeployFileName kPlatformAttributes[] = {kPlatformName};
constexpr DeployFileName kTargetAttributes[] = {kTargetName,         kTargetDeploy,
                                                kTargetInclude,      kTargetExclude,
                                                kTargetIgnoreAssets, kTargetIncludeOnce};

constexpr DeployElementSchema kDeploy{DeployElement::Deploy, "Deploy", {}};
constexpr DeployElementSchema kPlatform{DeployElement::Platform, "Platform", kPlatformAttributes};
constexpr DeployElementSchema kTarget{DeployElement::Target, "Target", kTargetAttributes};

}  // namespace

// "NAME" matches name, but "Include-Once" does not match include-once, whose anyCase is false.
bool DeployFileName::matches(std::string_view written) const {
  return anyCase ? EqualsIgnoreCase(written, name) : written == name;
}

const DeployElementSchema& SchemaOf(DeployElement element) {
  switch (element) {
    case DeployElement::Deploy:
      return kDeploy;
    case DeployElement::Platform:
      return kPlatform;
    case DeployElement::Target:
      break;
  }
  // Target leaves the switch to return here, so every path yields a valid reference.
  return kTarget;
}

const DeployElementSchema* ChildSchemaOf(std::optional<DeployElement> parent) {
  if (!parent) return &kDeploy;
  switch (*parent) {
    case DeployElement::Deploy:
      return &kPlatform;
    case DeployElement::Platform:
      return &kTarget;
    case DeployElement::Target:
      break;
  }
  // Null marks the end of the descent, so callers must test the result before using it.
  return nullptr;
}

std::optional<std::string> ReadAttribute(const platform::XmlNode* node,
                                         const DeployFileName& attribute) {
  if (node == nullptr) return std::nullopt;
  // The flag that steers matches() also picks the lookup here; keep both in step.
  return attribute.anyCase ? node->findAttribute(attribute.name)
                           : node->getAttribute(attribute.name);
}

std::vector<platform::XmlNode*> ChildElements(const platform::XmlNode& node, DeployElement child) {
  return node.findChildren(SchemaOf(child).name);
}

}  // namespace deploycore
