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
  auto step = std::make_shared<Step>();
  step->report = std::move(report);
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Steps.push_back(step);
  }
  _Pool.submit([this, step, work = std::move(work)] {
    work();
    {
      const std::lock_guard<std::mutex> lock(_Lock);
      step->done = true;
    }
    _Done.notify_one();
  });
  _report(kMostWaiting);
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
