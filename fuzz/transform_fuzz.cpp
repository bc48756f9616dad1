// The configuration merge: a fuzzed transform into a fixed configuration, a
// fixed transform into a fuzzed configuration, or both fuzzed (the first byte
// chooses).
//
// - The merged document reads back.
// - The merge finds the children its matching pass describes: it gives the
//   same document and the same lines as a merge that rates every child with
//   bitInit, rateAffinity and getChildMaxAffinity.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "fuzz_check.h"
#include "messages/print_line.h"
#include "messages/std_out_printer.h"
#include "platform/host_objects.h"
#include "platform/xml/xml_node.h"

namespace {

using deploycore::ConfigTransformNode;
using deploycore::fuzz::Require;

// Joins the text of each line in the order printed, without its level or a separator, so comparing
// two recordings compares wording and order but not levels.
class RecordingPrinter : public platform::HostPrinter {
 public:
  bool takes(Level) const override { return true; }
  void print(Level, const std::string& text) override { lines += text; }
  std::string lines;
};

/// The merge as the matching pass describes it, every child rated.
void ReferenceMerge(ConfigTransformNode& config, const ConfigTransformNode& transform,
                    deploycore::StdOutPrinter& printer) {
  // One matched pair of nodes still being worked through; `next` indexes the transform child to
  // take next. Keeping these on a vector instead of recursing means deeply nested input cannot
  // exhaust the call stack.
  struct Level {
    ConfigTransformNode* configNode;
    std::vector<platform::XmlNode*> transformChildren;
    std::size_t next;
  };
  std::vector<Level> levels{{&config, transform.getChilds(), 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.transformChildren.size()) {
      levels.pop_back();
      continue;
    }
    // `next` moves on before anything is pushed, so the level resumes at the following sibling
    // once the levels above it are popped.
    auto* transformChild =
        dynamic_cast<ConfigTransformNode*>(level.transformChildren[level.next++]);
    if (transformChild == nullptr) continue;
    ConfigTransformNode* configNode = level.configNode;
    // The order matters: `bitInit` comes before the ratings, and `getChildMaxAffinity` reads their
    // outcome from the transform child afterwards.
    transformChild->bitInit();
    // The children are listed anew for each transform child, so a copy added for an earlier
    // sibling is a candidate for a later one.
    for (platform::XmlNode* child : configNode->getChilds()) {
      if (auto* candidate = dynamic_cast<ConfigTransformNode*>(child)) {
        candidate->rateAffinity(*transformChild);
      }
    }
    if (ConfigTransformNode* match = transformChild->getChildMaxAffinity()) {
      match->updateAttributes(*transformChild, printer);
      // The matched pair's children are handled before the next sibling, which fixes the order of
      // the printed lines. The push may move the vector's storage, so `level` must not be used
      // after it.
      levels.push_back({match, transformChild->getChilds(), 0});
    } else if (configNode->getParent() != nullptr || !configNode->getLocalName().empty()) {
      deploycore::PrintVerboseLine(printer, 22, transformChild->getLocalPath());
      if (auto copy = transformChild->clone()) configNode->addChild(std::move(copy));
    }
  }
}

struct Merged {
  std::string document;
  std::string lines;
};

// Parses both texts afresh on each call, because a merge changes the configuration tree and rating
// works on the transform's nodes. An empty result means that one of the texts was refused.
Merged Merge(std::string_view config, std::string_view transform, bool reference) {
  const platform::XmlNodeFactory nodeClass = ConfigTransformNode::Register();
  platform::XmlParseResult configDocument = platform::XmlSimpleParser(config, nodeClass);
  platform::XmlParseResult transformDocument = platform::XmlSimpleParser(transform, nodeClass);
  if (!configDocument || !transformDocument) return {};
  auto* configRoot = dynamic_cast<ConfigTransformNode*>(configDocument.document.get());
  auto* transformRoot = dynamic_cast<ConfigTransformNode*>(transformDocument.document.get());
  Require(configRoot && transformRoot, "documents are read as the merge's class");
  const auto recorded = std::make_shared<RecordingPrinter>();
  deploycore::StdOutPrinter printer(recorded);
  if (reference) {
    ReferenceMerge(*configRoot, *transformRoot, printer);
  } else {
    configRoot->transform(*transformRoot, printer);
  }
  return {configRoot->toXml(), recorded->lines};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kConfig =
      deploycore::fuzz::ReadSourceFile("src/configtransform/testdata/web.config");
  static const std::string kTransform =
      deploycore::fuzz::ReadSourceFile("src/configtransform/testdata/web.config.deploy");
  // The first byte is the chooser; without it `size - 1` would wrap around.
  if (size == 0) return 0;
  const std::string_view fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view config = kConfig;
  std::string_view transform = kTransform;
  switch (data[0] % 3) {
    case 0:
      transform = fuzzed;
      break;
    case 1:
      config = fuzzed;
      break;
    default: {
      // Both fuzzed, parted by a NUL (which neither document may hold).
      const std::size_t split = fuzzed.find('\0');
      if (split == std::string_view::npos) return 0;
      // With the bytes 2, `<a/>`, NUL, `<b/>`, 2 % 3 leads here and `split` is 4: the
      // configuration is `<a/>` and the transform starts at offset 5.
      config = fuzzed.substr(0, split);
      transform = fuzzed.substr(split + 1);
    }
  }

  const Merged merged = Merge(config, transform, false);
  // Nothing was merged, so there is nothing to compare.
  if (merged.document.empty()) return 0;
  Require(static_cast<bool>(platform::XmlSimpleParser(merged.document)),
          "the merged document reads back", merged.document);
  const Merged reference = Merge(config, transform, true);
  Require(merged.document == reference.document, "the merge picks the children the pass rates best",
          merged.document + "\n---\n" + reference.document);
  Require(merged.lines == reference.lines, "the merge prints the lines of the matching pass",
          merged.lines + "\n---\n" + reference.lines);
  return 0;
}
