#include "util/ordered_work.h"

#include <utility>

namespace deploycore {

OrderedWork::OrderedWork(unsigned workers) : _Pool(workers > 1 ? workers : 0) {}

OrderedWork::~OrderedWork() { finish(); }

void OrderedWork::add(std::function<void()> work, std::function<void()> report) {
  if (_Pool.threadCount() == 0) {
    work();
    report();
    return;
  }
  _handOutBatch();
  std::shared_ptr<Step> step = _addStep(std::move(report));
  _Pool.submit([this, step = std::move(step), work = std::move(work)] {
    work();
    _markDone(*step);
  });
  _report(kMostWaiting);
}

void OrderedWork::add(std::function<void()> work, std::function<void()> report,
                      std::string_view group, std::uint64_t bytes) {
  if (_Pool.threadCount() == 0) {
    work();
    report();
    return;
  }
  if (!_Batch.empty() && (_BatchGroup != group || _Batch.size() >= kMostInBatch)) {
    _handOutBatch();
  }
  if (_Batch.empty()) {
    _BatchGroup.assign(group);
    _BatchBytes = 0;
  }
  _Batch.push_back({std::move(work), _addStep(std::move(report))});
  _BatchBytes += bytes;
  if (_BatchBytes >= kMostBytesInBatch) _handOutBatch();
  _report(kMostWaiting);
}

std::shared_ptr<OrderedWork::Step> OrderedWork::_addStep(std::function<void()> report) {
  auto step = std::make_shared<Step>();
  step->report = std::move(report);
  _Steps.push_back(step);
  return step;
}

void OrderedWork::_handOutBatch() {
  if (_Batch.empty()) return;
  _Pool.submit([this, batch = std::move(_Batch)] {
    // Each step is done as soon as its own work is: its report need not wait
    // for the rest of the batch.
    for (const BatchedStep& batched : batch) {
      batched.work();
      _markDone(*batched.step);
    }
  });
  _Batch.clear();
}

// Sequentially consistent on both sides: either the worker sees `_Waiting`
// set, or the waiting thread sees the step done before it sleeps. The lock
// taken before the wake makes sure that the waiting thread is asleep by then.
void OrderedWork::_markDone(Step& step) {
  step.done.store(true);
  if (!_Waiting.load()) return;
  { const std::lock_guard<std::mutex> lock(_Lock); }
  _Done.notify_one();
}

bool OrderedWork::_nothingWaiting() { return _Steps.empty(); }

void OrderedWork::_addReport(std::function<void()> report) {
  auto step = std::make_shared<Step>();
  step->report = std::move(report);
  step->done.store(true);
  _Steps.push_back(std::move(step));
}

void OrderedWork::finish() { _report(0); }

void OrderedWork::_report(std::size_t until) {
  for (;;) {
    if (_Steps.empty()) return;
    const Step& front = *_Steps.front();
    if (!front.done.load()) {
      if (_Steps.size() <= until) return;
      if (!_Batch.empty()) {
        // What is waited for may sit in the batch: hand it out first.
        _handOutBatch();
        continue;
      }
      std::unique_lock<std::mutex> lock(_Lock);
      _Waiting.store(true);
      _Done.wait(lock, [&front] { return front.done.load(); });
      _Waiting.store(false);
    }
    const std::shared_ptr<Step> step = std::move(_Steps.front());
    _Steps.pop_front();
    step->report();
  }
}

}  // namespace deploycore
