#include "util/ordered_work.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace deploycore {
namespace {

/// A door the first step's work waits at until the last step's work opens it.
struct Door {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;

  void wait() {
    std::unique_lock<std::mutex> guard(lock);
    opened.wait(guard, [this] { return open; });
  }
  void openIt() {
    {
      const std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(OrderedWork, ReportsInTheOrderAddedOnTheCallingThreadWhateverFinishesFirst) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> reports;
  bool reportedElsewhere = false;
  const auto report = [&](std::string text) {
    return [&, text] {
      reportedElsewhere = reportedElsewhere || std::this_thread::get_id() != caller;
      reports.push_back(text);
    };
  };
  Door door;
  {
    OrderedWork work(4);
    ASSERT_TRUE(work.concurrent());
    work.add([&] { door.wait(); }, report("first, finished last"));
    work.add(report("a report alone"));
    for (int i = 0; i < 20; ++i) work.add([] {}, report(std::to_string(i)));
    work.add([&] { door.openIt(); }, report("opens the door"));
    work.finish();
    EXPECT_EQ(reports.size(), 23u) << "finish runs every report";
    work.add(report("nothing waits: at once"));
    EXPECT_EQ(reports.size(), 24u);
  }
  std::vector<std::string> expected{"first, finished last", "a report alone"};
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
  expected.push_back("opens the door");
  expected.push_back("nothing waits: at once");
  EXPECT_EQ(reports, expected);
  EXPECT_FALSE(reportedElsewhere);
}

TEST(OrderedWork, ManyReportsBehindUnfinishedWorkNeitherWaitForeverNorLoseTheirOrder) {
  std::vector<int> reports;
  OrderedWork work(4);
  // Far more steps than are kept waiting, most of them reports alone behind
  // a little work: the work must be handed out before anything waits for it.
  for (int i = 0; i < 3; ++i) work.add([] {}, [&, i] { reports.push_back(i); });
  for (int i = 3; i < 20000; ++i) work.add([&, i] { reports.push_back(i); });
  work.finish();
  ASSERT_EQ(reports.size(), 20000u);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(reports[static_cast<std::size_t>(i)], i);
}

TEST(OrderedWork, WithOneWorkerRunsTheWorkAndItsReportInsideAdd) {
  for (unsigned workers : {0u, 1u}) {
    OrderedWork work(workers);
    EXPECT_FALSE(work.concurrent());
    std::vector<std::string> done;
    work.add([&] { done.push_back("work"); }, [&] { done.push_back("report"); });
    EXPECT_EQ(done, (std::vector<std::string>{"work", "report"})) << workers;
  }
}

}  // namespace
}  // namespace deploycore
