#include "messages/std_out_printer.h"

#include <string>

#include "messages/host_printer_slot.h"
#include "platform/native_path.h"

namespace deploycore {

namespace {

using HostCall = void(DEPLOYER_CALL*)(void*, const char*);

void Send(const DeployerHostPrinter* printer, HostCall call, std::string_view text) {
  if (printer == nullptr || call == nullptr) return;
  const std::string hostText = platform::ToHostText(text);
  call(printer->context, hostText.c_str());
}

std::string WithLineEnd(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  return line;
}

}  // namespace

StdOutPrinter::StdOutPrinter() : _Printer(GetHostPrinter()) {}

StdOutPrinter& StdOutPrinter::out(std::string_view text) {
  Send(_Printer, _Printer ? _Printer->output : nullptr, text);
  return *this;
}

StdOutPrinter& StdOutPrinter::verbose(std::string_view text) {
  Send(_Printer, _Printer ? _Printer->verbose : nullptr, text);
  return *this;
}

StdOutPrinter& StdOutPrinter::debug(std::string_view text) {
  Send(_Printer, _Printer ? _Printer->debug : nullptr, text);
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

bool StdOutPrinter::takesOut() const { return _Printer != nullptr && _Printer->output != nullptr; }

bool StdOutPrinter::takesVerbose() const {
  return _Printer != nullptr && _Printer->verbose != nullptr;
}

bool StdOutPrinter::takesDebug() const { return _Printer != nullptr && _Printer->debug != nullptr; }

}  // namespace deploycore
