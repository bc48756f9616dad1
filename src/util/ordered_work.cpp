#include "util/ordered_work.h"

#include <utility>

namespace deploycore {

OrderedWork::OrderedWork(unsigned workers)
    : OrderedWork(workers > 1 ? std::make_unique<WorkerPool>(workers) : nullptr, nullptr) {}

OrderedWork::OrderedWork(WorkerPool* pool) : OrderedWork(nullptr, pool) {}

OrderedWork::OrderedWork(std::unique_ptr<WorkerPool> own, WorkerPool* shared)
    : _UncaughtAtStart(std::uncaught_exceptions()), _OwnPool(std::move(own)) {
  WorkerPool* const pool = _OwnPool ? _OwnPool.get() : shared;
  _Pool = pool != nullptr && pool->getThreadCount() > 0 ? pool : nullptr;
  if (_Pool != nullptr) _Batches.emplace(*_Pool);
}

OrderedWork::~OrderedWork() {
  if (std::uncaught_exceptions() <= _UncaughtAtStart) {
    try {
      finish();
      return;
    } catch (...) {
      // finish has ended the work; a destructor has no way to hand it on
    }
  }
  _abandon();
  const std::lock_guard<std::mutex> lock(_Lock);
  _Failure = nullptr;
}

void OrderedWork::add(std::unique_ptr<Task> task, std::string_view group, std::uint64_t bytes) {
  if (_Pool == nullptr) {
    task->run();
    task->report();
    return;
  }
  _guarded([&] {
    _stopOnFailure();
    if (_BatchFirst != nullptr && (_BatchGroup != group || _BatchSize >= kMostInBatch)) {
      _handOutBatch();
    }
    if (_BatchFirst == nullptr) {
      _BatchGroup.assign(group);
      _BatchBytes = 0;
    }
    Step& step = _addStep(std::move(task));
    (_BatchFirst == nullptr ? _BatchFirst : _BatchLast->nextInBatch) = &step;
    _BatchLast = &step;
    ++_BatchSize;
    _BatchBytes += bytes;
    if (_BatchBytes >= kMostBytesInBatch) _handOutBatch();
    _reportSome();
  });
}

OrderedWork::Step& OrderedWork::_addStep(std::unique_ptr<Task> task) {
  Step& step = _Steps.emplace_back();
  step.task = std::move(task);
  return step;
}

void OrderedWork::_handOutBatch() {
  if (_BatchFirst == nullptr) return;
  // Should this throw, the batch stays as it is, for _abandon.
  _Batches->run([this, first = _BatchFirst] { _runBatch(first); });
  _BatchFirst = _BatchLast = nullptr;
  _BatchSize = 0;
}

void OrderedWork::_runBatch(Step* first) {
  // No step of the batch is done yet, so every one is still there.
  if (first->nextInBatch != nullptr && !_Failed.load()) {
    try {
      if (first->task->prefetch()) {
        for (Step* step = first->nextInBatch; step != nullptr; step = step->nextInBatch) {
          step->task->prefetch();
        }
      }
    } catch (...) {
      _keepFailure(std::current_exception());
    }
  }
  // Each step is done as soon as its own work is: its report need not wait
  // for the rest of the batch. A step that is done may be gone at once, so
  // its successor is read before.
  for (Step* step = first; step != nullptr;) {
    Step* const next = step->nextInBatch;
    _runStep(*step);
    step = next;
  }
}

void OrderedWork::_runStep(Step& step) {
  if (_Failed.load()) {
    step.unrun = true;  // for nothing: the reports stop before it anyway
  } else {
    try {
      step.task->run();
    } catch (...) {
      step.unrun = true;
      _keepFailure(std::current_exception());
    }
  }
  _markDone(step);
}

void OrderedWork::_stopOnFailure() {
  // The reports before the failed step run, then its failure is thrown.
  if (_Failed.load()) _report(0);
}

void OrderedWork::_keepFailure(std::exception_ptr failure) {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    if (!_Failure) _Failure = std::move(failure);
  }
  // Before the step is marked done: whoever sees the step done sees this.
  _Failed.store(true);
}

void OrderedWork::_fail(std::exception_ptr caught) {
  _keepFailure(std::move(caught));
  _abandon();
  std::exception_ptr first;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    first = std::exchange(_Failure, nullptr);
  }
  std::rethrow_exception(first);
}

void OrderedWork::_abandon() noexcept {
  _Failed.store(true);
  // The batch not handed out never runs.
  for (Step* step = _BatchFirst; step != nullptr; step = step->nextInBatch) {
    step->done.store(true);
  }
  _BatchFirst = _BatchLast = nullptr;
  _BatchSize = 0;
  for (Step& step : _Steps) {
    if (!step.done.load()) _waitFor(step);
  }
  _Steps.clear();
  // Every step is done, so no worker reads or sets the flag any more.
  _Failed.store(false);
}

// Sequentially consistent on both sides: either the worker sees its step
// waited for, or the waiting thread sees the step done before it sleeps. The
// lock taken before the wake makes sure that the waiting thread is asleep by
// then. Only the step waited for wakes it: the others it finds done anyway.
void OrderedWork::_markDone(Step& step) {
  step.done.store(true);
  if (_WaitedFor.load() != &step) return;
  { const std::lock_guard<std::mutex> lock(_Lock); }
  _Done.notify_one();
}

void OrderedWork::_waitFor(Step& step) {
  std::unique_lock<std::mutex> lock(_Lock);
  _WaitedFor.store(&step);
  _Done.wait(lock, [&step] { return step.done.load(); });
  _WaitedFor.store(nullptr);
}

bool OrderedWork::_nothingWaiting() { return _Steps.empty(); }

void OrderedWork::_addReport(std::unique_ptr<Task> report) {
  Step& step = _addStep(std::move(report));
  step.done.store(true);
}

void OrderedWork::finish() {
  if (_Pool == nullptr) return;
  _guarded([this] { _report(0); });
}

void OrderedWork::_reportSome() {
  // Once too many wait, down to well below the bound: the calling thread
  // then sleeps once for a stretch of steps, not once for every step.
  _report(_Steps.size() > kMostWaiting ? kMostWaiting - kMostWaiting / 4 : kMostWaiting);
}

void OrderedWork::_report(std::size_t until) {
  for (;;) {
    if (_Steps.empty()) return;
    Step& front = _Steps.front();
    if (!front.done.load()) {
      if (_Steps.size() <= until) return;
      if (_BatchFirst != nullptr) {
        // What is waited for may sit in the batch: hand it out first.
        _handOutBatch();
        continue;
      }
      _waitFor(front);
    }
    // The first step that did not run is where the reports stop: it failed,
    // or a step after it did (and the failure is kept by then).
    if (front.unrun) {
      const std::lock_guard<std::mutex> lock(_Lock);
      std::rethrow_exception(_Failure);
    }
    // Off the queue before it reports, as a report may add further steps.
    const std::unique_ptr<Task> task = std::move(front.task);
    _Steps.pop_front();
    task->report();
  }
}

}  // namespace deploycore
