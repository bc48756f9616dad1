// Times the configuration merge: reading both documents, the merge and writing
// the result, for deeply nested documents and for a large configuration file
// with a transform of many elements. The large file is merged with a host
// printer that takes the verbose lines (and counts them), as a host showing
// them would; the nested documents with one that drops them, since each of
// those lines names the whole path of its element, so that their text alone
// grows with the square of the depth. Last, what a publication that finds
// the large merged copy current pays: merging in memory and comparing with
// the published bytes, against copying the file.
//
//   transform_bench [nesting levels...]   (default: 2000 4000 8000 10000 16000 100000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "messages/std_out_printer.h"
#include "platform/host_objects.h"
#include "platform/xml/xml_node.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Counts the lines of the levels it takes.
class CountingPrinter : public platform::HostPrinter {
 public:
  explicit CountingPrinter(bool takesVerbose) : _TakesVerbose(takesVerbose) {}
  bool takes(Level level) const override { return level != Level::verbose || _TakesVerbose; }
  void print(Level, const std::string&) override { ++lines; }
  std::size_t lines = 0;

 private:
  bool _TakesVerbose;
};

/// `levels` nested elements `<level id="i">`, each beginning with `first`;
/// the innermost holds `leaf`.
std::string Nested(std::size_t levels, const std::string& leaf, const std::string& first = "") {
  std::string text = "<?xml version=\"1.0\"?>\n";
  for (std::size_t i = 0; i < levels; ++i) {
    text += "<level id=\"" + std::to_string(i) + "\">" + first;
  }
  text += leaf;
  for (std::size_t i = 0; i < levels; ++i) text += "</level>";
  text += "\n";
  return text;
}

/// A configuration file of about `bytes` bytes: application settings, connection
/// strings and a long list of handlers, as large web applications have.
std::string LargeConfig(std::size_t bytes, std::size_t& settings) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<configuration>\r\n";
  text += "  <appSettings>\r\n";
  settings = 0;
  const std::size_t half = bytes / 2;
  while (text.size() < half) {
    text += "    <add key=\"Setting" + std::to_string(settings) + "\" value=\"value number " +
            std::to_string(settings) + " of the application's settings\" />\r\n";
    ++settings;
  }
  text += "  </appSettings>\r\n  <system.webServer>\r\n    <handlers>\r\n";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "      <!-- handler " + std::to_string(i) + " -->\r\n      <add name=\"Handler" +
            std::to_string(i) + "\" path=\"*.h" + std::to_string(i) +
            "\" verb=\"GET,POST\" type=\"Handlers.Handler" + std::to_string(i) + "\" />\r\n";
  }
  text += "    </handlers>\r\n  </system.webServer>\r\n</configuration>\r\n";
  return text;
}

/// A transform of `elements` elements into `LargeConfig`: changed settings
/// spread over the whole list, new settings, changed handlers.
std::string LargeTransform(std::size_t elements, std::size_t settings) {
  std::string text = "<?xml version=\"1.0\"?>\r\n<configuration>\r\n  <appSettings>\r\n";
  const std::size_t changed = elements / 2;
  for (std::size_t i = 0; i < changed; ++i) {
    const std::size_t key = (i * 7919) % settings;
    text += "    <add key=\"Setting" + std::to_string(key) + "\" value=\"release " +
            std::to_string(i) + "\" />\r\n";
  }
  for (std::size_t i = 0; i < elements / 4; ++i) {
    text += "    <add key=\"NewSetting" + std::to_string(i) + "\" value=\"new\" />\r\n";
  }
  text += "  </appSettings>\r\n  <system.webServer>\r\n    <handlers>\r\n";
  for (std::size_t i = 0; i < elements - changed - elements / 4; ++i) {
    text += "      <add name=\"Handler" + std::to_string(i * 13) + "\" verb=\"GET\" />\r\n";
  }
  text += "    </handlers>\r\n  </system.webServer>\r\n</configuration>\r\n";
  return text;
}

struct Timings {
  double read = 0;
  double merge = 0;
  double write = 0;
  std::size_t outputBytes = 0;
  bool ok = false;
};

Timings Merge(const std::string& config, const std::string& transform,
              deploycore::StdOutPrinter& printer) {
  Timings timings;
  const platform::XmlNodeFactory nodeClass = deploycore::ConfigTransformNode::Register();
  Clock::time_point start = Clock::now();
  platform::XmlParseResult configDocument = platform::XmlSimpleParser(config, nodeClass);
  platform::XmlParseResult transformDocument = platform::XmlSimpleParser(transform, nodeClass);
  timings.read = SecondsSince(start);
  if (!configDocument || !transformDocument) {
    std::fprintf(stderr, "not read: %s%s\n", configDocument.error.c_str(),
                 transformDocument.error.c_str());
    return timings;
  }
  auto* configRoot = dynamic_cast<deploycore::ConfigTransformNode*>(configDocument.document.get());
  auto* transformRoot =
      dynamic_cast<deploycore::ConfigTransformNode*>(transformDocument.document.get());
  start = Clock::now();
  configRoot->transform(*transformRoot, printer);
  timings.merge = SecondsSince(start);
  start = Clock::now();
  timings.outputBytes = configRoot->toXml().size();
  timings.write = SecondsSince(start);
  timings.ok = true;
  return timings;
}

/// The text merging `config` with `transform` writes.
std::string MergedText(const std::string& config, const std::string& transform,
                       deploycore::StdOutPrinter& printer) {
  const platform::XmlNodeFactory nodeClass = deploycore::ConfigTransformNode::Register();
  platform::XmlParseResult configDocument = platform::XmlSimpleParser(config, nodeClass);
  platform::XmlParseResult transformDocument = platform::XmlSimpleParser(transform, nodeClass);
  if (!configDocument || !transformDocument) return {};
  auto* configRoot = dynamic_cast<deploycore::ConfigTransformNode*>(configDocument.document.get());
  auto* transformRoot =
      dynamic_cast<deploycore::ConfigTransformNode*>(transformDocument.document.get());
  configRoot->transform(*transformRoot, printer);
  return configRoot->toXml();
}

void Report(const std::string& scenario, const Timings& timings) {
  std::printf("%-34s read %7.3f s  merge %7.3f s  write %7.3f s  total %7.3f s  (%zu bytes out)\n",
              scenario.c_str(), timings.read, timings.merge, timings.write,
              timings.read + timings.merge + timings.write, timings.outputBytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> levels;
  for (int i = 1; i < argc; ++i) levels.push_back(std::strtoul(argv[i], nullptr, 10));
  if (levels.empty()) levels = {2000, 4000, 8000, 10000, 16000, 100000};

  deploycore::StdOutPrinter quiet(std::make_shared<CountingPrinter>(false));

  bool ok = true;
  for (const std::size_t depth : levels) {
    // Every level matches by its attribute (kept as it is); the innermost
    // element gets a changed and an added attribute and a new child.
    const std::string config = Nested(depth, "<leaf mode=\"debug\"/>");
    const std::string transform =
        Nested(depth, "<leaf mode=\"release\" trace=\"off\"><new/></leaf>");
    const Timings timings = Merge(config, transform, quiet);
    ok = ok && timings.ok;
    Report("nesting " + std::to_string(depth) + " levels", timings);
  }
  for (const std::size_t depth : levels) {
    // The same, and every level gets a new element.
    const std::string config = Nested(depth, "<leaf mode=\"debug\"/>");
    const std::string transform =
        Nested(depth, "<leaf mode=\"release\" trace=\"off\"><new/></leaf>", "<added/>");
    const Timings timings = Merge(config, transform, quiet);
    ok = ok && timings.ok;
    Report("nesting " + std::to_string(depth) + ", one added each", timings);
  }

  std::size_t settings = 0;
  const std::string config = LargeConfig(5 * 1000 * 1000, settings);
  const std::string transform = LargeTransform(1000, settings);
  const auto verbose = std::make_shared<CountingPrinter>(true);
  deploycore::StdOutPrinter verbosePrinter(verbose);
  const Timings timings = Merge(config, transform, verbosePrinter);
  ok = ok && timings.ok;
  Report(std::to_string(config.size() / 1000) + " kB config, 1000 elements", timings);
  std::printf("  (%zu settings, %zu verbose lines)\n", settings, verbose->lines);

  // A publication that finds the merged copy current merges in memory and
  // compares the result with the published bytes; against it, what copying
  // the file costs, which a changed configuration file takes anyway.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("dc-transform-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path published = folder / "web.config";
  const std::filesystem::path copied = folder / "copy.config";
  {
    std::ofstream out(published, std::ios::binary);
    out << MergedText(config, transform, quiet);
  }
  constexpr int kRounds = 5;
  std::vector<double> compares;
  std::vector<double> copies;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    const std::string merged = MergedText(config, transform, quiet);
    std::ifstream in(published, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ok = ok && merged == onDisk;
    compares.push_back(SecondsSince(start));
    start = Clock::now();
    std::filesystem::copy_file(published, copied,
                               std::filesystem::copy_options::overwrite_existing);
    copies.push_back(SecondsSince(start));
  }
  std::sort(compares.begin(), compares.end());
  std::sort(copies.begin(), copies.end());
  std::printf("%-34s merge and compare %7.3f s  plain copy %7.3f s  (medians of %d)\n",
              (std::to_string(config.size() / 1000) + " kB config, up to date").c_str(),
              compares[kRounds / 2], copies[kRounds / 2], kRounds);
  std::filesystem::remove_all(folder);

  return ok ? 0 : 1;
}
