// The model file reader: any text is either refused with a reason or read
// into a model whose answers for the targets it names hold what the file
// lists. Source files are asked only of targets that list them, so that no
// answer lists a folder of the disk.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "project_model.h"

using deploycore::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  deploycore::cli::ProjectModel model("/fuzz/project");
  std::string error;
  if (!model.parse(text, error)) {
    Require(!error.empty(), "a refused model file says why");
    return 0;
  }
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  Require(!json.is_discarded(), "a model file that is read is JSON");
  if (!json.is_object() || !json.contains("targets")) return 0;
  for (const auto& [name, target] : json.at("targets").items()) {
    Require(model.baseFolderOf(name).has_value(), "a named target has a base folder", name);
    const std::size_t built = target.contains("buildResult") ? target.at("buildResult").size() : 0;
    Require(model.buildResultOf(name).size() == built, "the build result is the one listed", name);
    if (target.contains("sourceFiles")) {
      Require(model.sourceFilesOf(name).size() == target.at("sourceFiles").size(),
              "the source files are the ones listed", name);
    }
    for (const auto step :
         {deploycore::cli::TargetStep::Prepare, deploycore::cli::TargetStep::Finalize}) {
      if (const deploycore::cli::TargetCommand* command = model.commandOf(name, step)) {
        command->describe();
      }
    }
  }
  return 0;
}
