#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/worker_pool.h"

namespace deploycore {

/// Work done by a pool of threads, reported on the calling thread in the
/// order it was added (a reorder buffer): a step's report runs once its work
/// and every earlier step are done, so what the reports say, and in which
/// order, is what a run on one thread says. Reports run only inside `add` and
/// `finish`, on the thread that calls them.
///
/// What a step's work throws on a worker comes out of `add`, `caughtUp` or
/// `finish` once the reports of the steps before it have run, as does what a
/// report throws there: by then no work runs any more, the steps not yet
/// begun are dropped unrun and the reports from the failed step on are
/// dropped unreported. The work then starts afresh.
///
///   OrderedWork work(8);
///   work.add(std::make_unique<CopyTask>(file), folderOf(file), sizeOf(file));
///   work.add([&] { print("nothing to do"); });
///   work.finish();
class OrderedWork {
 public:
  /// One step: `run` is done by a worker, `report` follows on the calling
  /// thread in order; the task is dropped there after its report. One
  /// allocation carries a step's data, its work and its report.
  class Task {
   public:
    virtual ~Task() = default;
    virtual void run() = 0;
    virtual void report() = 0;
    /// Starts reading what `run` will read, without waiting; true when that
    /// had to go to the disk. A batch asks its first step, and the others
    /// only when the first had to: then their reads are all under way before
    /// the first step waits for its own.
    virtual bool prefetch() { return false; }
  };

  /// With one worker or none, `add` runs the work and its report at once;
  /// with more, the work has a pool of that many threads of its own.
  explicit OrderedWork(unsigned workers);
  /// The work runs on the threads of `pool`, which it shares with other work
  /// (the run's own threads); without a pool `add` runs everything at once.
  explicit OrderedWork(WorkerPool* pool);
  /// Waits for the work that is left and runs its reports. Left by an
  /// exception, it waits without running any more work or reports (they may
  /// refer to what the exception already took away), and a failure it meets
  /// is dropped: `finish` is where failures are learnt.
  ~OrderedWork();
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  /// Hands `task` to a worker; its report follows in order. Consecutive
  /// steps of one `group` go to one worker, which runs them one after
  /// another: steps that all write into one folder then do not contend with
  /// each other for its lock. A batch ends after kMostInBatch steps or once
  /// it holds kMostBytesInBatch `bytes`, so that large files still spread
  /// over the workers.
  void add(std::unique_ptr<Task> task, std::string_view group, std::uint64_t bytes);
  /// A report without work: it runs right after the reports before it (at
  /// once when none is waiting). Whatever it refers to must outlive it.
  template <typename Report>
  void add(Report&& report) {
    if (caughtUp()) {
      report();  // nothing runs meanwhile: what it throws concerns no step
    } else {
      _guarded([&] {
        _addReport(
            std::make_unique<ReportTask<std::decay_t<Report>>>(std::forward<Report>(report)));
      });
    }
  }
  /// Runs the reports that are due; true when no step is left waiting for
  /// its report, so that a report added now runs at once.
  bool caughtUp() {
    if (_Pool == nullptr) return true;
    _guarded([this] { _reportSome(); });
    return _nothingWaiting();
  }
  /// Waits for every step added so far and runs the reports that are left.
  void finish();
  /// True when workers do the work (false: `add` runs everything at once).
  bool concurrent() const { return _Pool != nullptr; }

 private:
  /// A step stays where it is in `_Steps` until its report has run, so that
  /// workers may hold it by address.
  struct Step {
    std::unique_ptr<Task> task;
    std::atomic<bool> done{false};
    /// Done without its work having run to its end: it failed, or was
    /// skipped for a failure. Set before `done`.
    bool unrun = false;
    /// The next step of the same batch, run by the same worker.
    Step* nextInBatch = nullptr;
  };

  /// Beyond this many steps waiting for their report, `add` waits: a long
  /// run keeps its reports flowing and its memory small.
  static constexpr std::size_t kMostWaiting = 4096;
  /// A batch ends after this many steps, so that a folder of many files
  /// still spreads over the workers.
  static constexpr std::size_t kMostInBatch = 64;
  static constexpr std::uint64_t kMostBytesInBatch = std::uint64_t{1} << 20;

  OrderedWork(std::unique_ptr<WorkerPool> own, WorkerPool* shared);

  /// Runs `calling`, the calling thread's part of a public operation; on an
  /// exception (its own or a worker's), ends the work that is left and
  /// rethrows the first failure.
  template <typename Calling>
  void _guarded(Calling&& calling) {
    try {
      calling();
    } catch (...) {
      _fail(std::current_exception());
    }
  }
  [[noreturn]] void _fail(std::exception_ptr caught);
  /// Once a step failed, no more work is added: reports up to it, then throws.
  void _stopOnFailure();
  /// Keeps `failure` unless one came first; steps not begun are then skipped.
  void _keepFailure(std::exception_ptr failure);
  /// Waits for every step handed out, skipping what has not begun, and drops
  /// every step unreported. Safe in any state, the destructor's included.
  void _abandon() noexcept;
  /// The work of a step on a worker, unless the work failed meanwhile.
  void _runStep(Step& step);
  void _runBatch(Step* first);
  void _waitFor(Step& step);

  Step& _addStep(std::unique_ptr<Task> task);
  /// Hands the steps gathered in the batch to one worker.
  void _handOutBatch();
  void _markDone(Step& step);
  bool _nothingWaiting();
  /// A report that waits for the steps before it: the report and its data
  /// in one allocation.
  template <typename Report>
  class ReportTask final : public Task {
   public:
    explicit ReportTask(Report report) : _Report(std::move(report)) {}
    void run() override {}
    void report() override { _Report(); }

   private:
    Report _Report;
  };
  void _addReport(std::unique_ptr<Task> report);
  /// Runs the reports of the finished steps at the front; with `until`, waits
  /// until no more than that many steps are left.
  void _report(std::size_t until);

  /// Runs the reports of the finished steps at the front, and waits while
  /// too many steps are left (kMostWaiting).
  void _reportSome();

  /// Only the calling thread touches the steps; a worker marks its step done
  /// without a lock, and takes `_Lock` to wake the calling thread only when
  /// that waits for this very step (`_WaitedFor`).
  std::mutex _Lock;
  std::condition_variable _Done;
  std::atomic<Step*> _WaitedFor{nullptr};
  std::deque<Step> _Steps;
  /// The batch gathered but not yet handed out, chained through
  /// `nextInBatch` (touched by the calling thread only).
  Step* _BatchFirst = nullptr;
  Step* _BatchLast = nullptr;
  std::size_t _BatchSize = 0;
  std::string _BatchGroup;
  std::uint64_t _BatchBytes = 0;
  /// The first exception, by a worker or the calling thread (under `_Lock`),
  /// and whether there is one (read without the lock).
  std::exception_ptr _Failure;
  std::atomic<bool> _Failed{false};
  /// Exceptions on their way up when the work was made: more in the
  /// destructor means it is left by one.
  int _UncaughtAtStart;
  std::unique_ptr<WorkerPool> _OwnPool;  ///< the threads of a work that has no shared ones
  WorkerPool* _Pool = nullptr;           ///< nullptr: the calling thread does the work
  /// The batches handed out, last: each has returned, its last touch of this
  /// object included, before anything else here goes.
  std::optional<TaskGroup> _Batches;
};

}  // namespace deploycore
