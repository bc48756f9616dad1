#pragma once

// The host printer of the tests: records every text it is sent, with its
// level. The library's printers are made from it (printer()).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/std_out_printer.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"

namespace deploycore {
namespace testing_support {

/// One printed text: its level ("out", "verbose", "debug") and the text as the
/// host received it.
using PrintedLine = std::pair<std::string, std::string>;

/// A printed line as the host receives it: `\` turned into `/` on POSIX, with
/// the line end.
inline PrintedLine Line(std::string level, std::string_view text) {
  return {std::move(level), platform::ToHostText(text) + "\r\n"};
}

/// The levels a recording printer takes; a level it does not take is dropped
/// by the library's printer, as a host's NULL member drops it.
struct PrinterLevels {
  bool out = true;
  bool verbose = true;
  bool debug = true;
};

class RecordingPrinter {
 public:
  explicit RecordingPrinter(PrinterLevels levels = {})
      : _Host(std::make_shared<Host>(levels)), _Printer(_Host) {}
  RecordingPrinter(const RecordingPrinter&) = delete;
  RecordingPrinter& operator=(const RecordingPrinter&) = delete;

  /// The host printer that records.
  std::shared_ptr<platform::HostPrinter> host() const { return _Host; }
  /// A library printer that prints to this one.
  StdOutPrinter& printer() { return _Printer; }

  const std::vector<PrintedLine>& lines() const { return _Host->lines; }
  /// The texts of one level, in order.
  std::vector<std::string> at(std::string_view level) const {
    std::vector<std::string> texts;
    for (const auto& [lineLevel, text] : _Host->lines) {
      if (lineLevel == level) texts.push_back(text);
    }
    return texts;
  }
  /// The lines whose text holds `fragment` (as the host received it).
  std::vector<PrintedLine> containing(std::string_view fragment) const {
    const std::string hostFragment = platform::ToHostText(fragment);
    std::vector<PrintedLine> found;
    for (const PrintedLine& line : _Host->lines) {
      if (line.second.find(hostFragment) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  void clear() { _Host->lines.clear(); }

 private:
  struct Host : platform::HostPrinter {
    explicit Host(PrinterLevels taken) : levels(taken) {}
    bool takes(Level level) const override {
      const bool taken[] = {levels.out, levels.verbose, levels.debug};
      return taken[static_cast<int>(level)];
    }
    void print(Level level, const std::string& text) override {
      static constexpr const char* kNames[] = {"out", "verbose", "debug"};
      lines.emplace_back(kNames[static_cast<int>(level)], text);
    }

    PrinterLevels levels;
    std::vector<PrintedLine> lines;
  };

  std::shared_ptr<Host> _Host;
  StdOutPrinter _Printer;
};

}  // namespace testing_support
}  // namespace deploycore
