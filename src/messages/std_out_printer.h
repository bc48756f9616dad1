#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_objects.h"

namespace deploycore {

/// The library's printer: forwards each level to the host printer it was made
/// with, for as long as it lives. Printing never fails; without a host printer
/// (nullptr) the text is dropped. There is no default: every printer of a run
/// is made from the printer the run was handed.
class StdOutPrinter {
 public:
  explicit StdOutPrinter(std::shared_ptr<platform::HostPrinter> printer);

  StdOutPrinter& out(std::string_view text);
  StdOutPrinter& verbose(std::string_view text);
  StdOutPrinter& debug(std::string_view text);
  /// The same with a carriage return and a line feed after the text.
  StdOutPrinter& outLine(std::string_view text);
  StdOutPrinter& verboseLine(std::string_view text);
  StdOutPrinter& debugLine(std::string_view text);

  /// Hands a text of `level` to the host printer as it is (without the copy
  /// that a view takes), for lines made to be printed.
  StdOutPrinter& send(platform::HostPrinter::Level level, const std::string& text);

  /// True when the host printer receives texts of that level: there is one,
  /// and it takes the level. A text of a level nobody takes need not be made
  /// at all.
  bool takesOut() const;
  bool takesVerbose() const;
  bool takesDebug() const;

 private:
  void _send(platform::HostPrinter::Level level, std::string_view text);
  bool _takes(platform::HostPrinter::Level level) const;

  std::shared_ptr<platform::HostPrinter> _Printer;
};

/// A host printer that keeps the texts it is given, taking the levels that
/// `takesLike` takes, until they are handed on (or dropped with it): for
/// lines that are to be printed only when what they tell turns out to
/// matter.
class HeldLines : public platform::HostPrinter {
 public:
  explicit HeldLines(const StdOutPrinter& takesLike);

  bool takes(Level level) const override;
  void print(Level level, const std::string& text) override;
  /// Sends every text kept, in order, through `printer`, and forgets them.
  void handOn(StdOutPrinter& printer);

 private:
  bool _Takes[3] = {};
  std::vector<std::pair<Level, std::string>> _Lines;
};

}  // namespace deploycore
