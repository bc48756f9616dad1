// Times one platform destination through every phase on a large project:
// 100,000 files in 1,000 folders, half of them already deployed and up to
// date, a tenth of the deployed ones no longer planned.
//
//   pipeline_bench [files]

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "destination/platform_destination.h"
#include "messages/std_out_printer.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/testing/temp_folder.h"
#include "platform/xml/xml_node.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers from memory, so the timings hold no project lookup. The target asked for is ignored:
// each one has no base folder and no source files, and gets the whole of buildResult, which main
// fills before the destination is constructed.
class BenchProjectModel : public platform::ProjectModel {
 public:
  std::vector<std::string> buildResult;
  std::optional<std::string> getTargetBaseDirByTarget(const std::optional<std::string>&) override {
    return std::nullopt;
  }
  std::vector<std::string> getSourceFilesByTarget(const std::optional<std::string>&) override {
    return {};
  }
  std::vector<std::string> getBuildResultByTarget(const std::optional<std::string>&) override {
    return buildResult;
  }
};

// The steady clock never runs backwards, so a change of the system time cannot distort a phase.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  // Text that is not a number gives 0, which leaves the fixture empty.
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  platform::testing::TempFolder folder;
  BenchProjectModel model;
  const std::string destination = "proj\\.deploy\\default\\win32\\";
  auto start = Clock::now();
  for (int i = 0; i < files; ++i) {
    // A hundred files share a folder: i = 250 gives bin\f2\file250.dll. The name is relative to
    // the project folder and serves the source, the deployed copy and the model alike.
    const std::string name =
        "bin\\f" + std::to_string(i / 100) + "\\file" + std::to_string(i) + ".dll";
    folder.writeFile("proj\\" + name, "x");
    // Backdated before the deployed copy is written, so that the copy is the newer of the two.
    folder.setWriteTime("proj\\" + name, -1h);
    if (i % 2 == 0) folder.writeFile(destination + name, "x");
    // These names never enter buildResult. With 100,000 files there are 50,000 deployed copies and
    // 5,000 of these extras.
    if (i % 20 == 0) folder.writeFile(destination + name + ".old", "x");
    model.buildResult.push_back(name);
  }
  std::printf("fixture: %d files, %.2f s\n", files, SecondsSince(start));
#if !defined(_WIN32)
  // The phases should not wait for the fixture to be written back.
  ::sync();
#endif

  platform::XmlParseResult parsed = platform::XmlSimpleParser(
      R"(<Deploy><Platform name="win32"><Target name="app" deploy="build-result" ignore-assets="yes"/></Platform></Deploy>)");
  // The nodes are raw pointers into the parsed document, so parsed must outlive their use.
  std::vector<platform::XmlNode*> targets =
      parsed.document->findChildren("Deploy")[0]->findChildren("Platform")[0]->findChildren(
          "Target");

  start = Clock::now();
  deploycore::StdOutPrinter printer(nullptr);  // lines dropped: the phases are timed
  const deploycore::PublishContext context{platform::NativeFileSystem(), printer};
  deploycore::PlatformDestination platform(context, folder.pathOf("proj\\"), targets, &model, "",
                                           folder.pathOf("proj\\.deploy\\default\\win32"));
  std::printf("listing:  %.2f s\n", SecondsSince(start));
  start = Clock::now();
  // Collection is skipped when setup fails; the later phases are timed either way, and the exit
  // code reports this result.
  const bool collected = platform.setup() && platform.collectFiles();
  std::printf("collect:  %.2f s (%s)\n", SecondsSince(start), collected ? "ok" : "failed");
  start = Clock::now();
  platform.prepare();
  std::printf("plan:     %.2f s\n", SecondsSince(start));
  start = Clock::now();
  platform.cleanDestination();
  std::printf("cleanup:  %.2f s\n", SecondsSince(start));
  start = Clock::now();
  platform.copyFiles();
  std::printf("copy:     %.2f s\n", SecondsSince(start));
  return collected ? 0 : 1;
}
