#include "util/ordered_work.h"

#include <utility>

namespace deploycore {

namespace {

/// A step made of two functions.
class FunctionTask final : public OrderedWork::Task {
 public:
  FunctionTask(std::function<void()> work, std::function<void()> report)
      : _Work(std::move(work)), _Report(std::move(report)) {}
  void run() override {
    if (_Work) _Work();
  }
  void report() override { _Report(); }

 private:
  std::function<void()> _Work;
  std::function<void()> _Report;
};

}  // namespace

OrderedWork::OrderedWork(unsigned workers) : _Pool(workers > 1 ? workers : 0) {}

OrderedWork::~OrderedWork() { finish(); }

void OrderedWork::add(std::function<void()> work, std::function<void()> report) {
  if (_Pool.threadCount() == 0) {
    work();
    report();
    return;
  }
  _handOutBatch();
  Step& step = _addStep(std::make_unique<FunctionTask>(std::move(work), std::move(report)));
  _Pool.submit([this, &step] {
    step.task->run();
    _markDone(step);
  });
  _reportSome();
}

void OrderedWork::add(std::function<void()> work, std::function<void()> report,
                      std::string_view group, std::uint64_t bytes) {
  add(std::make_unique<FunctionTask>(std::move(work), std::move(report)), group, bytes);
}

void OrderedWork::add(std::unique_ptr<Task> task, std::string_view group, std::uint64_t bytes) {
  if (_Pool.threadCount() == 0) {
    task->run();
    task->report();
    return;
  }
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
}

OrderedWork::Step& OrderedWork::_addStep(std::unique_ptr<Task> task) {
  Step& step = _Steps.emplace_back();
  step.task = std::move(task);
  return step;
}

void OrderedWork::_handOutBatch() {
  if (_BatchFirst == nullptr) return;
  _Pool.submit([this, first = _BatchFirst] {
    // No step of the batch is done yet, so every one is still there.
    if (first->nextInBatch != nullptr && first->task->prefetch()) {
      for (Step* step = first->nextInBatch; step != nullptr; step = step->nextInBatch) {
        step->task->prefetch();
      }
    }
    // Each step is done as soon as its own work is: its report need not wait
    // for the rest of the batch. A step that is done may be gone at once, so
    // its successor is read before.
    for (Step* step = first; step != nullptr;) {
      Step* const next = step->nextInBatch;
      step->task->run();
      _markDone(*step);
      step = next;
    }
  });
  _BatchFirst = _BatchLast = nullptr;
  _BatchSize = 0;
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

bool OrderedWork::_nothingWaiting() { return _Steps.empty(); }

void OrderedWork::_addReport(std::unique_ptr<Task> report) {
  Step& step = _addStep(std::move(report));
  step.done.store(true);
}

void OrderedWork::finish() { _report(0); }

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
      std::unique_lock<std::mutex> lock(_Lock);
      _WaitedFor.store(&front);
      _Done.wait(lock, [&front] { return front.done.load(); });
      _WaitedFor.store(nullptr);
    }
    // Off the queue before it reports, as a report may add further steps.
    const std::unique_ptr<Task> task = std::move(front.task);
    _Steps.pop_front();
    task->report();
  }
}

}  // namespace deploycore
