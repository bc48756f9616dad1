// transform: the configuration merge alone, the way publishing merges a
// .config file with its transform file, with the merge's messages.

#include <iostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_files.h"
#include "commands.h"
#include "configtransform/config_transform_node.h"
#include "configtransform/top_element.h"
#include "deployer/c_interface.h"
#include "host_bridges.h"
#include "messages/std_out_printer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "shown_text.h"
#include "terminal.h"
#include "util/file_helpers.h"

namespace deploycore::cli {

namespace {

/// A parsed document of the merge's node class: the document node is its root.
struct Document {
  std::shared_ptr<platform::XmlNode> tree;
  ConfigTransformNode* root = nullptr;
};

std::optional<Document> ReadDocument(const std::string& file, std::ostream& err) {
  std::string reason;
  const std::optional<std::string> text = ReadInputFile(file, reason);
  if (!text) {
    err << "deploycore: error: " << ShownName(file) << " can not be read: " << reason << "\n";
    return std::nullopt;
  }
  platform::XmlParseResult parsed =
      platform::XmlSimpleParser(*text, ConfigTransformNode::Register());
  auto* root = parsed ? dynamic_cast<ConfigTransformNode*>(parsed.document.get()) : nullptr;
  if (root == nullptr) {
    err << "deploycore: error: " << ShownName(file) << " is not well-formed XML: " << parsed.error
        << "\n";
    return std::nullopt;
  }
  return Document{std::move(parsed.document), root};
}

/// Writes the merged document in one step: OUT is either the old file or the
/// whole new one, never a part, so even the configuration file itself may be
/// named as OUT.
bool WriteOut(const std::string& outFile, const std::string& merged, std::ostream& err) {
  const std::optional<std::string> reason = WriteOutputFile(outFile, merged);
  if (!reason) return true;
  err << "deploycore: error: " << ShownName(outFile) << " can not be written: " << *reason << "\n";
  return false;
}

}  // namespace

int RunTransform(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::optional<Document> config = ReadDocument(invocation.configFile, err);
  if (!config) return kExitFailed;
  const std::optional<Document> transform = ReadDocument(invocation.transformFile, err);
  if (!transform) return kExitFailed;
  // "-" is standard output, as everywhere.
  const std::optional<std::string> outFile =
      invocation.outFile && *invocation.outFile == "-" ? std::nullopt : invocation.outFile;
  // As publishing refuses it: the top elements are never merged, so one
  // named otherwise would merge nothing.
  const std::string configTop = TopElementName(*config->tree);
  const std::string transformTop = TopElementName(*transform->tree);
  if (!TopElementsAgree(configTop, transformTop)) {
    err << "deploycore: error: the top element <" << transformTop << "> of "
        << invocation.transformFile << " differs from <" << configTop << "> of "
        << invocation.configFile << ": the transform would change nothing\n";
    return kExitFailed;
  }

  // The merge's lines are verbose ones; here they are the point, so they show
  // unless -q. With the document on standard output they go to standard error.
  Verbosity verbosity = invocation.verbosity;
  verbosity.verbose = true;
  ConsoleOutput messages(outFile ? out : err, verbosity);
  const PrinterBridge bridge(messages);
  StdOutPrinter printer(HostPrinterOf(*bridge.get()));
  config->root->transform(*transform->root, printer);

  const std::string merged = config->root->toXml();
  if (outFile) {
    return WriteOut(*outFile, merged, err) ? kExitPublished : kExitFailed;
  }
  out.flush();
  UseBinaryMode(stdout);
  out << merged;
  out.flush();
  return kExitPublished;
}

}  // namespace deploycore::cli
