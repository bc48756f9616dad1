/*
 * Passes texts to a host printer level by level, or holds them back until they are wanted. Every
 * route asks _takes before it prints, and the line forms ask before they build the longer text.
 * HeldLines copies the accepted levels once, when it is made, and later replays its texts through
 * a StdOutPrinter.
 */
#include "messages/std_out_printer.h"

#include <string>
#include <utility>

namespace deploycore {

namespace {

using Level = platform::HostPrinter::Level;

std::string WithLineEnd(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  return line;
}

}  // namespace

StdOutPrinter::StdOutPrinter(std::shared_ptr<platform::HostPrinter> printer)
    : _Printer(std::move(printer)) {}

void StdOutPrinter::_send(Level level, std::string_view text) {
  if (_takes(level)) _Printer->print(level, std::string(text));
}

StdOutPrinter& StdOutPrinter::send(Level level, const std::string& text) {
  if (_takes(level)) _Printer->print(level, text);
  return *this;
}

// The pointer is tested first, so a printer made without a host refuses the level instead of
// dereferencing null.
bool StdOutPrinter::_takes(Level level) const { return _Printer && _Printer->takes(level); }

StdOutPrinter& StdOutPrinter::out(std::string_view text) {
  _send(Level::out, text);
  return *this;
}

StdOutPrinter& StdOutPrinter::verbose(std::string_view text) {
  _send(Level::verbose, text);
  return *this;
}

StdOutPrinter& StdOutPrinter::debug(std::string_view text) {
  _send(Level::debug, text);
  return *this;
}

StdOutPrinter& StdOutPrinter::outLine(std::string_view text) {
  return takesOut() ? out(WithLineEnd(text)) : *this;
}

StdOutPrinter& StdOutPrinter::verboseLine(std::string_view text) {
  return takesVerbose() ? verbose(WithLineEnd(text)) : *this;
}

StdOutPrinter& StdOutPrinter::debugLine(std::string_view text) {
  return takesDebug() ? debug(WithLineEnd(text)) : *this;
}

bool StdOutPrinter::takesOut() const { return _takes(Level::out); }

bool StdOutPrinter::takesVerbose() const { return _takes(Level::verbose); }

bool StdOutPrinter::takesDebug() const { return _takes(Level::debug); }

HeldLines::HeldLines(const StdOutPrinter& takesLike)
    : _Takes{takesLike.takesOut(), takesLike.takesVerbose(), takesLike.takesDebug()} {}

// The index relies on Level counting out, verbose, debug from 0, the order in which the
// constructor fills _Takes.
bool HeldLines::takes(Level level) const { return _Takes[static_cast<int>(level)]; }

void HeldLines::print(Level level, const std::string& text) {
  if (takes(level)) _Lines.emplace_back(level, text);
}

void HeldLines::handOn(StdOutPrinter& printer) {
  for (const auto& [level, text] : _Lines) printer.send(level, text);
  // Without this a second call would print the same texts again.
  _Lines.clear();
}

}  // namespace deploycore
