/*
 * Names the publish folder by plain concatenation: "C:\p\" gives "C:\p\.deploy", "C:\p" would give
 * "C:\p.deploy".
 */
#include "target/publish_root.h"

namespace deploycore {

std::string PublishRoot(const std::string& projectDir) { return projectDir + ".deploy"; }

}  // namespace deploycore
