#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "messages/std_out_printer.h"

#include "platform/file_system.h"
#include "target/action_observer.h"
#include "util/parallel_slices.h"

namespace deploycore {

/// What every part of one publishing run works with, handed down by the
/// driver: the file system it reads and changes, the printer it reports
/// through, and how many threads may list and copy at once. The parts keep it
/// by value; both references refer to objects that outlive the run. The
/// observer, when there is one, is told what was planned and done (the host's
/// own view of the run; see ActionObserver).
struct PublishContext {
  platform::FileSystem& fileSystem;
  StdOutPrinter& printer;
  ActionObserver* observer = nullptr;
  /// Threads for the folder walks and the copy (see WorkerPool); with 1, or
  /// a file system that is not concurrentSafe, everything runs on the calling
  /// thread. Lines, results, what the observer is told and their order are
  /// the same for every count: the printer and the observer are called from
  /// the calling thread only.
  unsigned workers = 1;
  /// The run's threads, made once by the driver for `workers` and shared by
  /// every phase; it outlives every part of the run.
  ParallelSlices* executor = nullptr;
};

/// The executor of `context`; without one (a part made on its own), one that
/// runs everything on the calling thread.
inline ParallelSlices& ExecutorOf(const PublishContext& context) {
  static ParallelSlices alone(1);
  return context.executor != nullptr ? *context.executor : alone;
}

/// Tells the observer, if there is one, of a folder or entry the run could not
/// read (`error` 0 for a name it skips), right before its line `message`. A
/// skipped name of the project's files is told with its source (the path)
/// and its own name, which the path ends with.
inline void TellUnread(const PublishContext& context, std::string_view destinationDir,
                       std::string_view target, std::string_view path, bool folder,
                       ActionReason reason, std::uint32_t error, int message,
                       std::string_view name = {}, bool isSource = false) {
  if (context.observer == nullptr) return;
  const std::string errorText = error == 0 ? std::string() : context.fileSystem.errorText(error);
  context.observer->fileHandled({.action = FileAction::Failed,
                                 .reason = reason,
                                 .destinationDir = destinationDir,
                                 .target = target,
                                 .path = path,
                                 .source = isSource ? path : std::string_view(),
                                 .name = name,
                                 .folder = folder,
                                 .errorCode = error,
                                 .errorText = errorText,
                                 .messages = {message}});
}

}  // namespace deploycore
