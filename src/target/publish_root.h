#pragma once

#include <string>

namespace deploycore {

/// The folder that holds every configuration's destinations: project folder
/// (ending with `\`) + ".deploy", without a trailing `\`.
std::string PublishRoot(const std::string& projectDir);

}  // namespace deploycore
