#include "messages/message_table.h"

#include <vector>

namespace deploycore {

namespace {

const std::vector<std::string>& Table() {
  static const std::vector<std::string> table = {
      "Copy %1 from %2",
      "Error %1 when copying file %2 to %3. Error message: %4.",
      "Nothing to publish",
      "Create directory %1.",
      "Error %1 when creating the directory %2. Error message: %3",
      "----- Skipping deployment. There is no deploy file: %1.",
      "----- Error reading deploy file: %1, Description: %2 -----",
      "----- Publish started: Project: %1, Configuration: %2 ------",
      "The target %1 can not be deployed. The required attribute \"name\" is missing in the "
      "deploy file.",
      "The attribute \"deploy\" can not have the value %1. Expected values are \"all-files\", "
      "\"build-result\" or \"all\"",
      "The attribute \"ignore-assets\" can not have the value %1. Expected values are \"yes\" or "
      "\"no\"",
      "Verifies %1.",
      "Applies configuration.",
      "Collects files.",
      "Plan execution.",
      "Transforms configuration files.",
      "Cleanup reference location for publishing process",
      "Copying all files to reference location for publishing process",
      "Delete error %1 for %2. Description: %3",
      "Delete %1",
      "Transform %1 using %2",
      "Add node %1",
      "Change attribute %1/%2 from %3 to %4",
      "Add attribute %1/%2 value %3",
      "Preserve attribute %1/%2 value is %3",
      "Exclude from deployment: %1",
      "Include for deployment:  %1",
      "Rule %1 found %2",
      "Up to date %1 from %2",
      "No transofrmation. Reason: up to date %1",
      // Added to the original thirty.
      "The file %1 is not deployed. Its destination %2 lies outside the destination folder %3.",
      "The platform name %1 can not be used as a folder name.",
      "The configuration name %1 can not be used as a folder name.",
      "The configuration file %1 is not deployed. Error reading %2: %3",
      "The file %1 is not deployed. Its name differs only in letter case from %2, which is "
      "deployed.",
  };
  return table;
}

}  // namespace

const std::string& GetMessageTemplate(int number) {
  static const std::string none;
  const auto& table = Table();
  if (number < 1 || number > static_cast<int>(table.size())) return none;
  return table[static_cast<std::size_t>(number - 1)];
}

int MessageTableSize() { return static_cast<int>(Table().size()); }

}  // namespace deploycore
