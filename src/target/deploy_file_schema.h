#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class XmlNode;
}

namespace deploycore {

/// The names of the deploy file, as the library reads them: the one table
/// that the reading (the driver, the targets' setup) and the check of a
/// deploy file share.

/// An attribute name and how it is looked up: by the node's by-name lookup
/// (letter case ignored) or by exactly this name.
struct DeployFileName {
  std::string_view name;
  bool anyCase;

  /// True when an attribute (or element) written `written` is the one read.
  bool matches(std::string_view written) const;
};

/// The elements of the format, from the document element down.
enum class DeployElement { Deploy, Platform, Target };

/// One element of the format: its name (found in any letter case) and the
/// attributes read of it, in the order a target's setup reads them.
struct DeployElementSchema {
  DeployElement element;
  std::string_view name;
  std::span<const DeployFileName> attributes;
};

inline constexpr DeployFileName kPlatformName{"name", true};
inline constexpr DeployFileName kTargetName{"name", true};
inline constexpr DeployFileName kTargetDeploy{"deploy", true};
inline constexpr DeployFileName kTargetInclude{"include", true};
inline constexpr DeployFileName kTargetExclude{"exclude", true};
inline constexpr DeployFileName kTargetIgnoreAssets{"ignore-assets", false};
inline constexpr DeployFileName kTargetIncludeOnce{"include-once", false};

/// The pattern attributes of a Target, in the order they are collected.
inline constexpr DeployFileName kTargetPatterns[] = {kTargetInclude, kTargetExclude,
                                                     kTargetIncludeOnce};

const DeployElementSchema& SchemaOf(DeployElement element);

/// The element read below one of `parent`; below the document (absent) the
/// document element Deploy. Absent below a Target, which has no children
/// that are read.
const DeployElementSchema* ChildSchemaOf(std::optional<DeployElement> parent);

/// The value of `attribute` of `node` as the library reads it; absent when
/// the node does not carry it (or there is no node).
std::optional<std::string> ReadAttribute(const platform::XmlNode* node,
                                         const DeployFileName& attribute);

/// The children of `node` that are elements `child` (any letter case), in
/// document order.
std::vector<platform::XmlNode*> ChildElements(const platform::XmlNode& node, DeployElement child);

}  // namespace deploycore
