#pragma once

#include "messages/std_out_printer.h"
#include "platform/file_system.h"

namespace deploycore {

/// What every part of one publishing run works with, handed down by the
/// driver: the file system it reads and changes, and the printer it reports
/// through. The parts keep it by value; both refer to objects that outlive
/// the run.
struct PublishContext {
  platform::FileSystem& fileSystem;
  StdOutPrinter& printer;
};

}  // namespace deploycore
