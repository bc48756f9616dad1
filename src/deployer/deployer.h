#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages/std_out_printer.h"

namespace platform {
class XmlNode;
class ProjectModel;
class DeploymentHost;
}  // namespace platform

namespace deploycore {

/// The library's entry point: class-level operations only.
class Deployer {
 public:
  Deployer() = delete;

  /// Publishes every platform and target of the project's deploy file.
  /// Paths are library path texts; the project folder ends with `\`.
  static bool run(const std::string& projectDir, const std::string& projectFile,
                  platform::ProjectModel* projectModel, const std::string& configuration,
                  const void* printer);
  static bool prepare(const std::string& projectDir, const std::string& projectFile,
                      platform::DeploymentHost* host, const std::string& configuration);
  static bool finalize(const std::string& projectDir, const std::string& projectFile,
                       platform::DeploymentHost* host, const std::string& configuration);
  /// Makes a new StdOutPrinter the class-level printer; the argument is not used.
  static void setPrinter(const void* ignored);
  /// The current printer, nullptr until the first run or setPrinter.
  static StdOutPrinter* getPrinter();
  /// The current printer; components print through it during a run. Before
  /// the first run it makes one (so printing never fails).
  static StdOutPrinter& Printer();
};

}  // namespace deploycore
