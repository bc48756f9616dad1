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
  const std::lock_guard<std::mutex> lock(_Lock);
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

void OrderedWork::_markDone(Step& step) {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    step.done = true;
  }
  _Done.notify_one();
}

bool OrderedWork::_nothingWaiting() {
  const std::lock_guard<std::mutex> lock(_Lock);
  return _Steps.empty();
}

void OrderedWork::_addReport(std::function<void()> report) {
  auto step = std::make_shared<Step>();
  step->report = std::move(report);
  step->done = true;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Steps.push_back(std::move(step));
  }
}

void OrderedWork::finish() { _report(0); }

void OrderedWork::_report(std::size_t until) {
  std::unique_lock<std::mutex> lock(_Lock);
  for (;;) {
    if (_Steps.empty()) return;
    if (!_Steps.front()->done) {
      if (_Steps.size() <= until) return;
      if (!_Batch.empty()) {
        // What is waited for may sit in the batch: hand it out first.
        lock.unlock();
        _handOutBatch();
        lock.lock();
        continue;
      }
      _Done.wait(lock, [this] { return _Steps.front()->done; });
    }
    const std::shared_ptr<Step> step = std::move(_Steps.front());
    _Steps.pop_front();
    lock.unlock();
    step->report();
    lock.lock();
  }
}

}  // namespace deploycore
