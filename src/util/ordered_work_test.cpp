/*
 * Drives OrderedWork with small steps and compares what their reports wrote with the order of the
 * add calls. A step's work may run on a worker thread while its report is expected on the thread
 * that called add, so reports write to plain vectors and flags, and whatever the work functions
 * share is atomic or under a mutex. Most steps are pairs of functions built by Step or AddAlone,
 * and a Door holds chosen work back so that an outcome does not hang on timing. Where worker
 * threads run, the locals a step captures by reference are declared before the OrderedWork and so
 * outlive it.
 */
#include "util/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace deploycore {
namespace {

/// A door the first step's work waits at until the last step's work opens it.
struct Door {
  std::mutex lock;
  std::condition_variable opened;
  // Never set back to false, so a wait that begins after the opening returns at once and no notice
  // can be missed.
  bool open = false;

  void wait() {
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested under the lock before sleeping and after each wake-up, which covers
    // both a door already open and a spurious wake-up.
    opened.wait(guard, [this] { return open; });
  }
  void openIt() {
    {
      const std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    // Notified with the lock released, so a woken waiter can take it at once.
    opened.notify_all();
  }
};

/// A step of two functions, as the copy hands in its copies.
class FunctionStep final : public OrderedWork::Task {
 public:
  FunctionStep(std::function<void()> work, std::function<void()> report)
      : _Work(std::move(work)), _Report(std::move(report)) {}
  // What the function throws passes straight through to whoever runs the step; the failure tests
  // below depend on that.
  void run() override { _Work(); }
  void report() override { _Report(); }

 private:
  std::function<void()> _Work;
  std::function<void()> _Report;
};

// The functions usually capture by reference, so what they name must live until the step has run
// and reported.
std::unique_ptr<OrderedWork::Task> Step(std::function<void()> work, std::function<void()> report) {
  return std::make_unique<FunctionStep>(std::move(work), std::move(report));
}

/// Large enough that a step is handed out the moment it is added.
constexpr std::uint64_t kWholeBatch = std::uint64_t{1} << 30;

/// Adds a step that is handed out alone, the moment it is added.
void AddAlone(OrderedWork& work, std::function<void()> run, std::function<void()> report) {
  // All these steps share one group name; it is the size, 2^30, that keeps them from being batched
  // together.
  work.add(Step(std::move(run), std::move(report)), "alone", kWholeBatch);
}

// The first step can end only once the last one added has run. One of the four workers is stuck at
// the door meanwhile, and the other three get through the rest.
TEST(OrderedWork, ReportsInTheOrderAddedOnTheCallingThreadWhateverFinishesFirst) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> reports;
  bool reportedElsewhere = false;
  // Makes a report function. The text is copied into it, since it runs after this call has
  // returned; the flag and the vector are taken by reference.
  const auto report = [&](std::string text) {
    return [&, text] {
      reportedElsewhere = reportedElsewhere || std::this_thread::get_id() != caller;
      reports.push_back(text);
    };
  };
  Door door;
  {
    OrderedWork work(4);
    // Must hold before the first step is added: without workers its work would run inside add and
    // wait at a door that nothing could open.
    ASSERT_TRUE(work.concurrent());
    AddAlone(
        work, [&] { door.wait(); }, report("first, finished last"));
    work.add(report("a report alone"));
    for (int i = 0; i < 20; ++i)
      AddAlone(
          work, [] {}, report(std::to_string(i)));
    AddAlone(
        work, [&] { door.openIt(); }, report("opens the door"));
    work.finish();
    // One held step, one report alone, twenty numbered steps and the opener make 23.
    EXPECT_EQ(reports.size(), 23u) << "finish runs every report";
    // With nothing queued ahead of it, this report runs inside add, so the count reaches 24
    // without another finish.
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

TEST(OrderedWork, IsCaughtUpOnlyOnceNoStepWaitsForItsReport) {
  OrderedWork alone(1);
  EXPECT_TRUE(alone.caughtUp()) << "with one worker everything runs at once";
  Door door;
  std::vector<std::string> reports;
  OrderedWork work(4);
  EXPECT_TRUE(work.caughtUp());
  AddAlone(
      work, [&] { door.wait(); }, [&] { reports.emplace_back("work"); });
  // The door is still closed, so the step cannot have ended and this check does not race with the
  // worker.
  EXPECT_FALSE(work.caughtUp()) << "a step's work is still running";
  // This report has no work to wait for, yet it must queue because the step ahead of it has not
  // reported.
  work.add([&] { reports.emplace_back("behind it"); });
  EXPECT_FALSE(work.caughtUp());
  // Has to come before finish, which would otherwise wait for work that never ends.
  door.openIt();
  work.finish();
  EXPECT_TRUE(work.caughtUp());
  EXPECT_EQ(reports, (std::vector<std::string>{"work", "behind it"}));
}

TEST(OrderedWork, ManyReportsBehindUnfinishedWorkNeitherWaitForeverNorLoseTheirOrder) {
  std::vector<int> reports;
  OrderedWork work(4);
  // Far more steps than are kept waiting, most of them reports alone behind
  // a little work: the work must be handed out before anything waits for it.
  for (int i = 0; i < 3; ++i)
    AddAlone(
        work, [] {}, [&, i] { reports.push_back(i); });
  // No finish comes between these 19997 calls, so add itself must cope with the growing queue. The
  // number is captured by value because the loop has moved on by the time a report runs.
  for (int i = 3; i < 20000; ++i) work.add([&, i] { reports.push_back(i); });
  work.finish();
  // Stops the test on a wrong size, so that the loop below indexes only what is there.
  ASSERT_EQ(reports.size(), 20000u);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(reports[static_cast<std::size_t>(i)], i);
}

TEST(OrderedWork, StepsOfOneGroupRunOnOneWorkerInOrderAndReportInTheOrderAdded) {
  struct Ran {
    std::thread::id thread;
    int step;
  };
  // Guards `ran`, which the workers write; `reports` needs no lock.
  std::mutex lock;
  std::vector<std::vector<Ran>> ran(3);
  std::vector<std::string> reports;
  std::vector<std::string> expected;
  {
    OrderedWork work(4);
    for (int step = 0; step < 30; ++step) {
      // Groups of ten in a row: a, b, a again (a new batch), with a report
      // alone and an ungrouped step between them.
      const int group = step / 10 == 1 ? 1 : step / 10 == 2 ? 2 : 0;
      // The name tells the group's letter and the step: step 5 gives "a5", step 12 gives "b12" and
      // step 25 gives "a25". Groups 0 and 2 both use the letter a but are recorded apart in `ran`.
      const std::string name =
          std::string(1, static_cast<char>('a' + group % 2)) + std::to_string(step);
      work.add(
          Step(
              [&, group, step] {
                const std::lock_guard<std::mutex> guard(lock);
                ran[static_cast<std::size_t>(group)].push_back({std::this_thread::get_id(), step});
              },
              [&, name] { reports.push_back(name); }),
          group == 1 ? "b" : "a", 100);
      expected.push_back(name);
      // True after steps 9, 19 and 29, that is, at the end of each run of ten.
      if (step % 10 == 9) {
        work.add([&] { reports.push_back("alone"); });
        AddAlone(
            work, [] {}, [&] { reports.push_back("ungrouped"); });
        expected.insert(expected.end(), {"alone", "ungrouped"});
      }
    }
  }
  // There is no call to finish in the block above, so this also checks that leaving the scope
  // normally runs the reports still waiting.
  EXPECT_EQ(reports, expected);
  for (const std::vector<Ran>& batch : ran) {
    ASSERT_EQ(batch.size(), 10u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // Threads are compared within one batch only; two batches may land on the same worker or on
      // different ones.
      EXPECT_EQ(batch[i].thread, batch[0].thread) << "one worker runs a batch";
      EXPECT_EQ(batch[i].step, batch[0].step + static_cast<int>(i)) << "in the order added";
    }
  }
}

TEST(OrderedWork, ABatchNotYetHandedOutIsHandedOutWhenAnythingWaitsForIt) {
  // The open batch holds one step, a moderate number, or as many as the reports that follow it.
  for (const int steps : {1, 100, 5000}) {
    std::vector<int> reports;
    OrderedWork work(4);
    // Reports alone behind a batch still open: more of them than are kept
    // waiting, then a finish; either would wait for ever on the batch.
    for (int i = 0; i < steps; ++i) {
      // A size of 0 adds nothing to the batch, so the size of its steps never causes it to be
      // handed out.
      work.add(Step([] {}, [&, i] { reports.push_back(i); }), "one folder", 0);
    }
    for (int i = steps; i < steps + 5000; ++i) work.add([&, i] { reports.push_back(i); });
    // Leaves a batch open again right before finish, which must hand it out itself. With 1 step at
    // the start, the reports are 0, then 1 to 5000, then this one as 5001: 5002 in all.
    work.add(Step([] {}, [&, i = steps + 5000] { reports.push_back(i); }), "one folder", 0);
    work.finish();
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(steps + 5001)) << steps;
    for (int i = 0; i < steps + 5001; ++i) ASSERT_EQ(reports[static_cast<std::size_t>(i)], i);
  }
}

TEST(OrderedWork, LargeStepsOfOneGroupStillRunOnSeveralWorkersAtOnce) {
  // Each waits until all four run at once: in one batch they would run one
  // after another, and the first would wait in vain.
  constexpr int kSteps = 4;
  std::mutex lock;
  std::condition_variable started;
  // Counts arrivals and never goes down, so a step that wakes late still sees four even if the
  // others have left.
  int running = 0;
  int metTheOthers = 0;
  {
    OrderedWork work(kSteps);
    for (int i = 0; i < kSteps; ++i) {
      work.add(Step(
                   [&] {
                     std::unique_lock<std::mutex> guard(lock);
                     ++running;
                     started.notify_all();
                     // The time limit turns a failure into a low count instead of a hang. Run one
                     // after another, the first three steps would time out and only the fourth
                     // would find four arrivals, leaving `metTheOthers` at 1.
                     if (started.wait_for(guard, std::chrono::seconds(5),
                                          [&] { return running == kSteps; })) {
                       ++metTheOthers;
                     }
                   },
                   [] {}),
               "one folder", std::uint64_t{200} << 20);
    }
  }
  EXPECT_EQ(metTheOthers, kSteps);
}

TEST(OrderedWork, ATaskIsDroppedOnTheCallingThreadRightAfterItsReport) {
  // What a task holds was made on the calling thread and is freed there, and
  // not before its report has used it.
  struct Event {
    int task;
    std::string what;
    bool onCaller;
  };
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<Event> events;
  // A class of its own rather than a FunctionStep, because the moment of its destruction is part
  // of what is recorded.
  class Recorded final : public OrderedWork::Task {
   public:
    Recorded(int number, std::vector<Event>& events, std::thread::id caller)
        : _Number(number), _Events(events), _Caller(caller) {}
    ~Recorded() override { _record("dropped"); }
    // A plain flag written by the worker and read by the report, so it depends on the report
    // beginning only after the run has been handed over.
    void run() override { _Ran = true; }
    void report() override { _record(_Ran ? "reported after its run" : "reported unrun"); }

   private:
    void _record(const char* what) {
      // Appends without a lock, which holds only as long as reports and destructions stay on the
      // calling thread, the very thing `onCaller` checks.
      _Events.push_back({_Number, what, std::this_thread::get_id() == _Caller});
    }
    int _Number;
    std::vector<Event>& _Events;
    std::thread::id _Caller;
    bool _Ran = false;
  };
  // One worker, with everything run inside add, must give the same sequence of events as four.
  for (const unsigned workers : {1u, 4u}) {
    events.clear();
    OrderedWork work(workers);
    for (int task = 0; task < 200; ++task) {
      work.add(std::make_unique<Recorded>(task, events, caller), task < 100 ? "a" : "b", 10);
    }
    work.finish();
    // Each of the 200 tasks leaves two events, its report and its drop.
    ASSERT_EQ(events.size(), 400u) << workers;
    for (std::size_t i = 0; i < events.size(); ++i) {
      // Events come in pairs: 6 and 7 both belong to task 3, the even one its report and the odd
      // one its drop. A task kept until its whole batch had reported would break this pattern.
      EXPECT_EQ(events[i].task, static_cast<int>(i / 2)) << workers;
      EXPECT_EQ(events[i].what, i % 2 == 0 ? "reported after its run" : "dropped") << workers;
      EXPECT_TRUE(events[i].onCaller) << workers << " " << i;
    }
  }
}

TEST(OrderedWork, ABatchWhoseFirstStepHadToReadAheadHasEveryStepReadAheadBeforeAnyRuns) {
  // Per step: asked to read ahead (the order it was asked in), and the order
  // it ran in; a step whose `cold` is set says its read had to go to disk.
  struct Seen {
    // Stays -1 when the step is never asked, which the checks on the warm and the lone group look
    // for.
    int askedAt = -1;
    int ranAt = -1;
  };
  // One counter numbers both requests and runs, so any two of them can be compared, across threads
  // too.
  std::atomic<int> clock{0};
  // Hides the function Step for the rest of this test.
  class Step final : public OrderedWork::Task {
   public:
    Step(bool cold, Seen& seen, std::atomic<int>& clock)
        : _Cold(cold), _Seen(seen), _Clock(clock) {}
    bool prefetch() override {
      _Seen.askedAt = _Clock++;
      return _Cold;
    }
    void run() override { _Seen.ranAt = _Clock++; }
    void report() override {}

   private:
    bool _Cold;
    Seen& _Seen;
    std::atomic<int>& _Clock;
  };
  struct Group {
    const char* name;
    bool cold;
    int steps;
  };
  const Group groups[] = {{"cold", true, 10}, {"warm", false, 10}, {"alone", true, 1}};
  std::vector<std::vector<Seen>> seen;
  // All records are made before the first step is added, and the vectors do not grow afterwards,
  // so the references the steps hold stay valid.
  for (const Group& group : groups) seen.emplace_back(group.steps);
  {
    OrderedWork work(4);
    for (std::size_t g = 0; g < std::size(groups); ++g) {
      for (Seen& step : seen[g]) {
        work.add(std::make_unique<Step>(groups[g].cold, step, clock), groups[g].name, 10);
      }
    }
    work.finish();
  }
  const std::vector<Seen>& cold = seen[0];
  for (const Seen& step : cold) {
    EXPECT_GE(step.askedAt, 0);
    // Even the last step's request must come before the first step's run. The other groups draw
    // from the same counter, so the numbers may have gaps but keep their order.
    EXPECT_LT(step.askedAt, cold.front().ranAt);
  }
  const std::vector<Seen>& warm = seen[1];
  EXPECT_GE(warm.front().askedAt, 0);
  // The first warm step answered false, so the rest of its batch must not have been asked.
  for (std::size_t i = 1; i < warm.size(); ++i) EXPECT_EQ(warm[i].askedAt, -1) << i;
  // Alone in its batch a step has nothing to read ahead of.
  EXPECT_EQ(seen[2].front().askedAt, -1);
  for (const auto& group : seen) {
    for (const Seen& step : group) EXPECT_GE(step.ranAt, 0);
  }
}

TEST(OrderedWork, WithOneWorkerRunsTheWorkAndItsReportInsideAdd) {
  for (unsigned workers : {0u, 1u}) {
    OrderedWork work(workers);
    EXPECT_FALSE(work.concurrent());
    std::vector<std::string> done;
    AddAlone(
        work, [&] { done.push_back("work"); }, [&] { done.push_back("report"); });
    // Size 0 would leave a batch open with several workers; here the step still runs and reports
    // before add returns.
    work.add(Step([&] { done.push_back("grouped work"); }, [&] { done.push_back("its report"); }),
             "g", 0);
    EXPECT_EQ(done, (std::vector<std::string>{"work", "report", "grouped work", "its report"}))
        << workers;
  }
}

TEST(OrderedWork, WhatAStepsWorkThrowsComesOutOnceTheWorkStoppedAndAfterTheReportsBeforeIt) {
  // One folder's steps run as one batch on one worker, others one each.
  for (const bool oneFolder : {false, true}) {
    for (const bool outOfMemory : {false, true}) {
      const std::string what = std::string(oneFolder ? "one folder" : "one each") +
                               (outOfMemory ? ", no memory" : ", an error");
      std::vector<std::string> reports;
      const auto report = [&](std::string text) { return [&, text] { reports.push_back(text); }; };
      Door door;
      std::atomic<bool> threw{false};
      std::atomic<int> running{0};
      std::atomic<int> queuedRan{0};
      OrderedWork work(4);
      // Gives one shared name, or a separate one such as "folder 7", which decides whether the
      // steps can form a batch.
      const auto group = [&](int step) {
        return oneFolder ? std::string("folder") : "folder " + std::to_string(step);
      };
      work.add(Step([] {}, report("before")), group(0), 0);
      work.add(Step(
                   [&] {
                     door.wait();
                     // Set before the throw, because the steps beside this one spin until they see
                     // it.
                     threw = true;
                     if (outOfMemory) throw std::bad_alloc();
                     throw std::runtime_error("the work failed");
                   },
                   report("failed")),
               group(1), oneFolder ? 0 : kWholeBatch);
      // Busy beside it until well after it failed: the workers then find
      // only steps that have not begun.
      for (int busy = 2; busy < 5; ++busy) {
        // In separate folders these three and the failing step occupy all four workers. In one
        // folder they stand behind the failing step in its batch.
        work.add(Step(
                     [&] {
                       ++running;
                       while (!threw) std::this_thread::yield();
                       // Keeps the step running past the failure, so finish has something to wait
                       // for before it throws.
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                       --running;
                     },
                     report("beside")),
                 group(busy), oneFolder ? 0 : kWholeBatch);
      }
      for (int queued = 5; queued < 55; ++queued) {
        work.add(Step([&] { ++queuedRan; }, report("queued")), group(queued), 0);
      }
      // Opened only now, so the failure cannot happen while steps are still being added.
      door.openIt();
      bool thrown = false;
      try {
        work.finish();
      } catch (const std::bad_alloc&) {
        // Becomes true only if the type that was thrown on the worker arrives, so a failure
        // changed into another type does not pass.
        thrown = outOfMemory;
      } catch (const std::runtime_error& failure) {
        thrown = !outOfMemory && std::string(failure.what()) == "the work failed";
      }
      EXPECT_TRUE(thrown) << what;
      EXPECT_EQ(running.load(), 0) << what << ": a step still ran as finish threw";
      EXPECT_EQ(reports, std::vector<std::string>{"before"}) << what;
      if (!oneFolder) {
        // Some queued steps may begin before the failure is noticed, so the check asks only that
        // not all 50 ran.
        EXPECT_LT(queuedRan.load(), 50) << what << ": the steps not begun ran";
      }
      // Afresh: the next steps run and report as ever.
      work.add(Step([] {}, report("afterwards")), "later", 0);
      // This second finish must not throw the earlier failure again.
      work.finish();
      EXPECT_EQ(reports, (std::vector<std::string>{"before", "afterwards"})) << what;
    }
  }
}

TEST(OrderedWork, WhatAReportThrowsComesOutOnceNoWorkRuns) {
  Door door;
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  bool laterReported = false;
  OrderedWork work(4);
  // Holds back the report added next. With nothing ahead of it, that report would run inside add
  // and spin for ever, since the step that sets `started` is not added yet.
  work.add(Step([&] { door.wait(); }, [] {}), "first", kWholeBatch);
  work.add([&] {
    while (!started) std::this_thread::yield();
    throw std::runtime_error("the report failed");
  });
  work.add(Step(
               [&] {
                 started = true;
                 // Makes it likely that this work is still going when the report throws, so finish
                 // has to wait for it.
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 ended = true;
               },
               [&] { laterReported = true; }),
           "later", kWholeBatch);
  door.openIt();
  EXPECT_THROW(work.finish(), std::runtime_error);
  EXPECT_TRUE(ended) << "the work after the report still ran as finish threw";
  // Its work ran to the end, but its report stands behind the one that threw and is dropped.
  EXPECT_FALSE(laterReported);
}

TEST(OrderedWork, LeftByAnExceptionItWaitsForTheWorkAndRunsNoReport) {
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  std::atomic<int> queuedRan{0};
  bool reported = false;
  try {
    // Declared inside the try block, so its destructor runs during unwinding and is done before
    // the handler's checks.
    OrderedWork work(4);
    work.add(Step(
                 [&] {
                   started = true;
                   std::this_thread::sleep_for(std::chrono::milliseconds(50));
                   ended = true;
                 },
                 [&] { reported = true; }),
             "one", kWholeBatch);
    // These small steps stay in an open batch that nothing asks for, so they must be dropped
    // without running.
    for (int i = 0; i < 3; ++i) work.add(Step([&] { ++queuedRan; }, [] {}), "other", 0);
    while (!started) std::this_thread::yield();
    throw std::runtime_error("the caller's own");
  } catch (const std::runtime_error&) {
    EXPECT_TRUE(ended);
    EXPECT_EQ(queuedRan.load(), 0) << "a step never handed out ran";
    EXPECT_FALSE(reported) << "a report ran while its caller's frames were going";
  }
}

TEST(OrderedWork, WorksOneAfterAnotherShareOnePoolAndEachEndsWithItsOwnSteps) {
  // The pool outlives many works: each work's steps run on its threads only,
  // and a work is gone, its last step's notice included, before the next.
  WorkerPool pool(3);
  std::mutex lock;
  std::set<std::thread::id> threads;
  const std::thread::id caller = std::this_thread::get_id();
  for (int round = 0; round < 30; ++round) {
    std::vector<int> reported;
    {
      // Takes the threads from the pool; no finish follows, so the end of this scope has to wait
      // for the steps and run their reports.
      OrderedWork work(&pool);
      ASSERT_TRUE(work.concurrent());
      for (int i = 0; i < 50; ++i) {
        work.add(Step(
                     [&] {
                       const std::lock_guard<std::mutex> guard(lock);
                       threads.insert(std::this_thread::get_id());
                     },
                     [&reported, i] { reported.push_back(i); }),
                 std::to_string(i % 4), 1);
      }
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    ASSERT_EQ(reported, expected) << "round " << round;
  }
  EXPECT_EQ(threads.count(caller), 0u) << "the steps ran on the pool";
  // The set gathers thread ids over all 30 rounds, so works that started threads of their own
  // would be likely to push it past the pool's three.
  EXPECT_LE(threads.size(), pool.getThreadCount());
  // Without a pool it behaves as with one worker.
  OrderedWork alone(nullptr);
  EXPECT_FALSE(alone.concurrent());
}

}  // namespace
}  // namespace deploycore
