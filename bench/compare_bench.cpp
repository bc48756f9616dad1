// Times the command `deploycore publish` against its peers on generated
// trees, every contestant as a child process of its own, in the same run:
//
//   first publish    against cp -a, rsync -a --delete and the library driven
//                    directly (dc_publish_bench --publish-once)
//   nothing changed  against the walk-and-stat floor (dc_walk_floor over both
//                    trees), rsync and the library
//   P% changed       against rsync and the library
//   large files      (opt-in) a first publish of a few big files against cp -a
//
// Each round runs every contestant of a scenario once, in an order that
// changes from round to round so that each follows each other one equally
// often (a run changes what the next one meets), each after a sync and on a
// destination prepared for it; a first publish also after every source file
// was read again, so that no contestant reads the disk, and into the folder
// where the command publishes, the same for every contestant. A ratio is the median of
// the rounds' ratios (ours over the peer's time of the same round); the times
// are medians with their range. The sizes take their rounds in turn, so that
// the scaling from one size to the next pairs runs of the same hour.
//
//   dc_compare_bench [--sizes N,N...] [--rounds R] [--files-per-folder F]
//                    [--file-size BYTES] [--changed-percent P]
//                    [--large] [--large-count C] [--large-mb MB] [--large-rounds R]
//                    [--durable] [--durable-max-files N] [--big-rounds R]
//                    [--root DIR] [--bin DIR] [--keep]
//
// --durable adds `publish --durable` as a contestant, on trees of at most
// N files (10000 unless told: it flushes every file). Trees of a million
// files and more run --big-rounds rounds (4 unless told: one of each order of
// the four contestants of a first publish).
//
// The last lines are a summary a script can read, one per scenario and peer:
//   scenario:peer ratio median min max
// with times in seconds (ours). Memory lines give KB per file as the ratio and
// the peak resident size in MB.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  std::vector<long> sizes{10000, 100000};
  // A first publish of 100,000 files against the library, which does the same
  // work, swings a tenth either way from round to round: five rounds left its
  // median at the mercy of one or two.
  int rounds = 9;
  long filesPerFolder = 50;
  long fileSize = 1024;
  double changedPercent = 1.0;
  bool large = false;
  long largeCount = 20;
  long largeMb = 200;
  // A large-file round takes ours a third to two thirds of a second, and the
  // machine's memory moves it by half: five rounds were still at its mercy.
  int largeRounds = 9;
  bool durable = false;
  long durableMaxFiles = 10000;
  int bigRounds = 4;
  bool keep = false;
  fs::path root;
  fs::path bin;
};

std::vector<long> ParseSizes(const std::string& text) {
  std::vector<long> sizes;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const long size = std::atol(text.substr(start, end - start).c_str());
    if (size > 0) sizes.push_back(size);
    start = end + 1;
  }
  return sizes;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sizes" && hasValue) {
      options.sizes = ParseSizes(argv[++i]);
    } else if (arg == "--rounds" && hasValue) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--files-per-folder" && hasValue) {
      options.filesPerFolder = std::atol(argv[++i]);
    } else if (arg == "--file-size" && hasValue) {
      options.fileSize = std::atol(argv[++i]);
    } else if (arg == "--changed-percent" && hasValue) {
      options.changedPercent = std::atof(argv[++i]);
    } else if (arg == "--large") {
      options.large = true;
    } else if (arg == "--large-count" && hasValue) {
      options.largeCount = std::atol(argv[++i]);
    } else if (arg == "--large-mb" && hasValue) {
      options.largeMb = std::atol(argv[++i]);
    } else if (arg == "--large-rounds" && hasValue) {
      options.largeRounds = std::atoi(argv[++i]);
    } else if (arg == "--durable") {
      options.durable = true;
    } else if (arg == "--durable-max-files" && hasValue) {
      options.durableMaxFiles = std::atol(argv[++i]);
    } else if (arg == "--big-rounds" && hasValue) {
      options.bigRounds = std::atoi(argv[++i]);
    } else if (arg == "--root" && hasValue) {
      options.root = argv[++i];
    } else if (arg == "--bin" && hasValue) {
      options.bin = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--sizes N,N...] [--rounds R] [--files-per-folder F] "
                   "[--file-size BYTES] [--changed-percent P] [--large] [--large-count C] "
                   "[--large-mb MB] [--large-rounds R] [--durable] [--durable-max-files N] "
                   "[--big-rounds R] [--root DIR] [--bin DIR] [--keep]\n",
                   argv[0]);
      return false;
    }
  }
  if (options.root.empty()) {
    options.root = fs::temp_directory_path() / ("dc-compare-" + std::to_string(::getpid()));
  }
  if (options.bin.empty()) options.bin = fs::read_symlink("/proc/self/exe").parent_path();
  return !options.sizes.empty() && options.rounds > 0 && options.filesPerFolder > 0 &&
         options.fileSize >= 0 && options.changedPercent > 0 && options.largeCount > 0 &&
         options.largeMb > 0 && options.largeRounds > 0 && options.bigRounds > 0;
}

// ----- generated projects

/// The relative path of file number `n`: folders three levels deep below
/// tree/, `filesPerFolder` files in each leaf folder.
std::string FileOf(long n, long filesPerFolder) {
  const long folder = n / filesPerFolder;
  char path[128];
  std::snprintf(path, sizeof path, "tree/d%ld/e%ld/f%ld/file%ld.txt", folder / 100,
                folder / 10 % 10, folder % 10, n);
  return path;
}

bool WriteWhole(const fs::path& file, const char* data, std::size_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && size > 0) {
    const ssize_t written = ::write(fd, data, size);
    ok = written > 0;
    if (ok) {
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  return ::close(fd) == 0 && ok;
}

bool WriteText(const fs::path& file, const std::string& text) {
  return WriteWhole(file, text.data(), text.size());
}

/// `size` bytes that differ from file to file and from version to version.
std::string ContentOf(long n, int version, long size) {
  std::string text = "file " + std::to_string(n) + " version " + std::to_string(version) + "\n";
  text.resize(static_cast<std::size_t>(size), static_cast<char>('a' + n % 26));
  return text;
}

bool WriteProjectFiles(const fs::path& project) {
  return WriteText(project / "Bench.proj", "bench project\n") &&
         WriteText(project / "bench.deploy",
                   "<Deploy><Platform name=\"bench\">"
                   "<Target name=\"tree\" deploy=\"all\" include=\"tree\"/>"
                   "</Platform></Deploy>\n") &&
         WriteText(project / "tree" / "top.txt", "top\n");
}

bool GenerateTree(const Options& options, long files, const fs::path& project) {
  std::error_code error;
  fs::create_directories(project / "tree", error);
  if (error || !WriteProjectFiles(project)) return false;
  for (long n = 0; n < files; ++n) {
    const fs::path file = project / FileOf(n, options.filesPerFolder);
    if (n % options.filesPerFolder == 0) fs::create_directories(file.parent_path(), error);
    if (!WriteText(file, ContentOf(n, 1, options.fileSize))) return false;
  }
  return true;
}

bool GenerateLargeFiles(const Options& options, const fs::path& project) {
  std::error_code error;
  fs::create_directories(project / "tree", error);
  if (error || !WriteProjectFiles(project)) return false;
  // Pseudo-random content, so that nothing along the way can take a short cut.
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  for (long n = 0; n < options.largeCount; ++n) {
    const fs::path file = project / "tree" / ("large" + std::to_string(n) + ".bin");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const long blocks = options.largeMb * (1 << 20) / static_cast<long>(block.size() * 8);
    bool ok = true;
    for (long b = 0; ok && b < blocks; ++b) {
      for (std::uint64_t& word : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
      }
      ok = ::write(fd, block.data(), block.size() * 8) == static_cast<ssize_t>(block.size() * 8);
    }
    if (::close(fd) != 0 || !ok) return false;
  }
  return true;
}

/// Rewrites every k-th file with a new version and a later write time.
bool ChangeFiles(const Options& options, long files, const fs::path& project, int version) {
  const long step = std::max(1L, static_cast<long>(100.0 / options.changedPercent));
  const struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + version, 0}};
  for (long n = 0; n < files; n += step) {
    const fs::path file = project / FileOf(n, options.filesPerFolder);
    if (!WriteText(file, ContentOf(n, version, options.fileSize))) return false;
    if (::utimensat(AT_FDCWD, file.c_str(), later, 0) != 0) return false;
  }
  return true;
}

/// The folders `levels` below `path` (those of the last level reached
/// where the tree is shallower).
std::vector<fs::path> FoldersBelow(const fs::path& path, int levels) {
  std::vector<fs::path> folders{path};
  for (int level = 0; level < levels; ++level) {
    std::vector<fs::path> next;
    for (const fs::path& folder : folders) {
      std::error_code error;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error)) next.push_back(entry.path());
      }
    }
    if (next.empty()) break;
    folders = std::move(next);
  }
  return folders;
}

/// Removes a tree, its folders a few levels down on a thread per core, so
/// that making room between rounds of a million files takes seconds, not
/// minutes (it is not timed, but it is waited for).
void Remove(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return;
  const std::vector<fs::path> folders = FoldersBelow(path, 4);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < folders.size(); i = next++) {
        std::error_code ignored;
        fs::remove_all(folders[i], ignored);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  fs::remove_all(path, error);
}

/// Reads every file below `tree` once, on a thread per core. A machine may
/// page out what nobody touched for a minute (proactive reclaim in virtual
/// machines), and removing a tree of a million files takes longer than that:
/// without this the source of a first publish would be partly cold, and the
/// contestant that runs it would pay for reading the disk.
void ReadTree(const fs::path& tree) {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<fs::path> folders{tree};
  unsigned busy = 0;
  const auto readFolder = [&](const fs::path& folder) {
    std::vector<char> buffer(1 << 16);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_symlink(error)) continue;
      if (entry.is_directory(error)) {
        const std::lock_guard<std::mutex> guard(lock);
        folders.push_back(entry.path());
        wake.notify_one();
      } else if (entry.is_regular_file(error)) {
        const int file = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;
        while (::read(file, buffer.data(), buffer.size()) > 0) {
        }
        ::close(file);
      }
    }
  };
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      std::unique_lock<std::mutex> guard(lock);
      for (;;) {
        wake.wait(guard, [&] { return !folders.empty() || busy == 0; });
        if (folders.empty()) return;  // nothing queued and nobody can queue more
        const fs::path folder = std::move(folders.front());
        folders.pop_front();
        ++busy;
        guard.unlock();
        readFolder(folder);
        guard.lock();
        if (--busy == 0 && folders.empty()) wake.notify_all();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// ----- timed child processes

struct Run {
  double seconds = 0;
  /// The sync right after the run: writing out what the run left in memory.
  double writebackSeconds = 0;
  long maxRssKb = 0;
  /// What the run had to read from the disk: a warm-cache run reads nothing.
  long readKb = 0;
  int threads = 0;
  bool ok = false;
};

/// The number of threads of a running process (0 once it is gone).
int ThreadsOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
}

/// Runs a program with its standard output discarded; the wall time from the
/// fork to the reaping, the peak resident size of the process and what it
/// waited for, and the most threads seen (sampled every millisecond).
Run RunChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execv(args[0], args.data());
    std::perror(args[0]);
    ::_exit(127);
  }
  std::atomic<bool> done{false};
  std::atomic<int> threads{0};
  std::thread sampler([&] {
    while (!done.load()) {
      threads.store(std::max(threads.load(), ThreadsOf(pid)));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int status = 0;
  struct rusage usage {};
  const pid_t reaped = ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done.store(true);
  sampler.join();
  run.ok = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.maxRssKb = usage.ru_maxrss;
  run.readKb = usage.ru_inblock / 2;  // in blocks of 512 bytes
  run.threads = std::max(1, threads.load());
  if (!run.ok) std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
  return run;
}

// ----- scenarios

/// One contestant of a scenario: what makes its start state, and its run.
struct Contestant {
  std::string name;
  std::function<bool()> prepare;
  std::vector<std::string> argv;
};

/// The runs of each contestant of one scenario, round by round.
using Results = std::map<std::string, std::vector<Run>>;

/// The order of `count` contestants in round `round`: the rows of a Williams
/// design, so that over its rows each runs once in each place and once right
/// after each other one. A run changes what the next meets (the tree removed
/// just before, dirty pages, what the caches hold); a plain rotation would
/// have each contestant always follow the same one.
std::vector<std::size_t> RoundOrder(std::size_t count, int round) {
  // The first row is 0, 1, n-1, 2, n-2, ...; row r adds r to it. An odd
  // count needs each row reversed as well, and takes it right after the row,
  // so that a few rounds are already near even.
  const auto at = static_cast<std::size_t>(round);
  const bool odd = count % 2 == 1;
  const std::size_t shift = odd ? at / 2 % count : at % count;
  std::vector<std::size_t> order;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t first = j == 0 ? 0 : j % 2 == 1 ? (j + 1) / 2 : count - j / 2;
    order.push_back((first + shift) % count);
  }
  if (odd && at % 2 == 1) std::reverse(order.begin(), order.end());
  return order;
}

bool RunRound(const char* scenario, const std::vector<Contestant>& contestants, int round,
              Results& results) {
  bool ok = true;
  for (const std::size_t index : RoundOrder(contestants.size(), round)) {
    const Contestant& contestant = contestants[index];
    if (contestant.prepare && !contestant.prepare()) return false;
    // Nothing left to write back from the generation, a change or another
    // contestant, so no run pays for another's writes.
    ::sync();
    Run run = RunChild(contestant.argv);
    const auto written = std::chrono::steady_clock::now();
    ::sync();
    run.writebackSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
    ok = ok && run.ok;
    results[contestant.name].push_back(run);
    // Each run as it ends, in the order it ran: which place in a round is
    // slow is otherwise lost in the medians.
    std::printf("    %-8s %-10s %8.3f s  +writeback %7.3f s  read %ld KB\n", scenario,
                contestant.name.c_str(), run.seconds, run.writebackSeconds, run.readKb);
    std::fflush(stdout);
  }
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
  return {Median(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

std::vector<double> SecondsOf(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs) seconds.push_back(run.seconds);
  return seconds;
}

std::vector<double> SecondsWithWritebackOf(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs) seconds.push_back(run.seconds + run.writebackSeconds);
  return seconds;
}

/// One comparison of ours against a peer, with the goal its ratio should meet
/// (0 for none).
struct Comparison {
  std::string peer;
  double goal = 0;
};

std::vector<std::string> g_Summary;

void Report(const std::string& scenario, const std::string& ours, const Results& results,
            const std::vector<Comparison>& comparisons, long files) {
  const std::vector<Run>& mine = results.at(ours);
  const Spread time = SpreadOf(SecondsOf(mine));
  std::vector<double> rss;
  int threads = 0;
  for (const Run& run : mine) {
    rss.push_back(static_cast<double>(run.maxRssKb) / 1024);
    threads = std::max(threads, run.threads);
  }
  const Spread memory = SpreadOf(rss);
  std::printf("%-14s %-10s %8.3f s [%8.3f %8.3f]  peak %7.1f MB (%.3f KB/file)  threads %d\n",
              scenario.c_str(), ours.c_str(), time.median, time.min, time.max, memory.median,
              memory.median * 1024 / static_cast<double>(files), threads);
  for (const Comparison& comparison : comparisons) {
    const std::vector<Run>& theirs = results.at(comparison.peer);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
      ratios.push_back(theirs[i].seconds > 0 ? mine[i].seconds / theirs[i].seconds : 0);
    }
    const Spread peer = SpreadOf(SecondsOf(theirs));
    const Spread ratio = SpreadOf(ratios);
    char goal[48] = "";
    if (comparison.goal > 0) {
      std::snprintf(goal, sizeof goal, "  goal <= %.2f %s", comparison.goal,
                    ratio.median <= comparison.goal ? "met" : "MISSED");
    }
    std::printf("%-14s %-10s %8.3f s [%8.3f %8.3f]  ratio %5.2f [%5.2f %5.2f]%s\n", "",
                comparison.peer.c_str(), peer.median, peer.min, peer.max, ratio.median, ratio.min,
                ratio.max, goal);
    char line[160];
    std::snprintf(line, sizeof line, "%s:%s %.3f %.3f %.3f %.3f", scenario.c_str(),
                  comparison.peer.c_str(), ratio.median, time.median, time.min, time.max);
    g_Summary.push_back(line);
  }
  char line[160];
  std::snprintf(line, sizeof line, "%s:KB-per-file %.3f %.1f %.1f %.1f", scenario.c_str(),
                memory.median * 1024 / static_cast<double>(files), memory.median, memory.min,
                memory.max);
  g_Summary.push_back(line);
  std::fflush(stdout);
}

std::string SizeLabel(long files) {
  if (files % 1000000 == 0) return std::to_string(files / 1000000) + "m";
  if (files % 1000 == 0) return std::to_string(files / 1000) + "k";
  return std::to_string(files);
}

/// Our runs per scenario and size, round by round, for the scaling lines.
std::map<std::string, std::map<long, std::vector<Run>>> g_Ours;

class Bench {
 public:
  Bench(const Options& options, const fs::path& project, long files)
      : _Options(options),
        _Project(project),
        _Files(files),
        _Label(SizeLabel(files)),
        _Rounds(files >= 1000000 ? options.bigRounds : options.rounds),
        _Durable(options.durable && files <= options.durableMaxFiles) {}

  int rounds() const { return _Rounds; }

  /// The contestants of the small-file scenarios, and the source in memory.
  void startSmallFiles() {
    // A first publish starts with no destination at all: four trees of a
    // million files outgrow the memory of a development machine, and the
    // source would then be read back from the disk, which no contestant of a
    // warm-cache comparison should pay for.
    const auto bare = [this] { return clearDestinations() && readSource(); };
    _First = {
        {"command", bare, command()},
        {"library", bare, library()},
        {"cp-a", bare, cp(published())},
        {"rsync", bare, rsync(published())},
    };
    _Unchanged = {
        {"command", nullptr, command()},
        {"library", nullptr, library()},
        {"rsync", nullptr, rsync()},
        {"floor", nullptr, floor()},
    };
    const auto change = [this] { return ChangeFiles(_Options, _Files, _Project, ++_Version); };
    _Changed = {
        {"command", change, command()},
        {"library", change, library()},
        {"rsync", change, rsync()},
    };
    if (_Durable) {
      _First.push_back({"durable", bare, command({"--durable"})});
      _Changed.push_back({"durable", change, command({"--durable"})});
    }
    RunChild({(_Options.bin / "dc_walk_floor").string(), (_Project / "tree").string()});
  }

  /// One round of each small-file scenario.
  bool runSmallFilesRound(int round) {
    std::printf("  %s round %d of %d\n", _Label.c_str(), round + 1, _Rounds);
    std::fflush(stdout);
    return RunRound("first", _First, round, _FirstResults) && mirror() &&
           RunRound("noop", _Unchanged, round, _UnchangedResults) &&
           RunRound("changed", _Changed, round, _ChangedResults);
  }

  /// Reports the small-file scenarios; false unless every destination holds
  /// every file.
  bool reportSmallFiles() {
    std::vector<Comparison> firstPeers{{"cp-a", 0.5}, {"rsync", 0}, {"library", 1.05}};
    std::vector<Comparison> changedPeers{{"rsync", 0.5}, {"library", 1.05}};
    Report("first-" + _Label, "command", _FirstResults, firstPeers, _Files);
    Report("noop-" + _Label, "command", _UnchangedResults,
           {{"floor", 1.0}, {"rsync", 0.5}, {"library", 1.05}}, _Files);
    Report("changed-" + _Label, "command", _ChangedResults, changedPeers, _Files);
    if (_Durable) {
      Report("first-" + _Label, "durable", _FirstResults, {{"command", 0}, {"cp-a", 0}}, _Files);
      Report("changed-" + _Label, "durable", _ChangedResults, {{"command", 0}, {"rsync", 0}},
             _Files);
    }
    g_Ours["first"][_Files] = _FirstResults.at("command");
    g_Ours["noop"][_Files] = _UnchangedResults.at("command");
    g_Ours["changed"][_Files] = _ChangedResults.at("command");
    return publishedAll();
  }

  bool runLargeFiles() {
    const auto bare = [&] { return fresh(ours()) && fresh(published()) && readSource(); };
    std::vector<Contestant> first{
        {"command", bare, command()},
        {"library", bare, library()},
        {"cp-a", bare, cp(published())},
    };
    if (_Durable) first.push_back({"durable", bare, command({"--durable"})});
    Results results;
    for (int round = 0; round < _Options.largeRounds; ++round) {
      std::printf("  large round %d of %d\n", round + 1, _Options.largeRounds);
      std::fflush(stdout);
      if (!RunRound("large", first, round, results)) return false;
    }
    const std::string label = "large-" + std::to_string(_Options.largeCount) + "x" +
                              std::to_string(_Options.largeMb) + "mb";
    Report(label, "command", results, {{"cp-a", 0.5}, {"library", 1.05}}, _Files);
    if (_Durable) Report(label, "durable", results, {{"command", 0}, {"cp-a", 0}}, _Files);
    return true;
  }

 private:
  fs::path ours() const { return _Project / ".deploy"; }
  /// Where the command publishes the tree. Every contestant of a first
  /// publish writes there: where a file system puts a new tree, and whether
  /// its bitmaps and inode tables are still in memory, depends on the folder,
  /// and on what was deleted there moments before.
  fs::path published() const { return ours() / "default" / "bench" / "tree"; }
  fs::path peer(const char* name) const { return _Project.parent_path() / name; }

  /// Every contestant of a first publish reads a source that is in memory.
  bool readSource() const {
    ReadTree(_Project / "tree");
    return true;
  }

  bool clearDestinations() const {
    return fresh(ours()) && fresh(published()) && fresh(peer("rsync") / "tree");
  }

  /// Leaves ours and rsync's destinations published, untimed, and no other,
  /// for the scenarios that start from a published tree. Ours is published
  /// again by the command: the first publish left there whichever
  /// contestant ran last.
  bool mirror() const {
    std::error_code error;
    if (!fresh(ours())) return false;
    if (!RunChild(command()).ok) return false;
    if (!fs::exists(peer("rsync") / "tree", error) && !RunChild(rsync()).ok) return false;
    return true;
  }

  static bool fresh(const fs::path& destination) {
    Remove(destination);
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    return !error;
  }

  std::vector<std::string> command(std::vector<std::string> extra = {}) const {
    std::vector<std::string> argv{(_Options.bin / "deploycore").string(), "publish",
                                  (_Project / "Bench.proj").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  std::vector<std::string> library() const {
    return {(_Options.bin / "dc_publish_bench").string(), "--root", _Project.parent_path().string(),
            "--publish-once"};
  }
  std::vector<std::string> cp(const fs::path& destination) const {
    return {"/bin/cp", "-a", (_Project / "tree").string(), destination.string()};
  }
  std::vector<std::string> rsync() const { return rsync(peer("rsync") / "tree"); }
  std::vector<std::string> rsync(const fs::path& destination) const {
    return {"/usr/bin/rsync", "-a", "--delete", (_Project / "tree").string() + "/",
            destination.string() + "/"};
  }
  std::vector<std::string> floor() const {
    return {(_Options.bin / "dc_walk_floor").string(), (_Project / "tree").string(),
            published().string()};
  }

  /// True when every contestant's destination holds every file.
  bool publishedAll() const {
    const auto count = [](const fs::path& folder) {
      long files = 0;
      std::error_code error;
      for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
           it.increment(error)) {
        if (it->is_regular_file(error)) ++files;
      }
      return files;
    };
    const long publishedFiles = count(published());
    const long mirrored = count(peer("rsync") / "tree");
    if (publishedFiles == _Files + 1 && mirrored == _Files + 1) return true;
    std::fprintf(stderr, "files in the destinations: ours %ld, rsync %ld, expected %ld\n",
                 publishedFiles, mirrored, _Files + 1);
    return false;
  }

  const Options& _Options;
  fs::path _Project;
  long _Files;
  std::string _Label;
  int _Rounds;
  bool _Durable;
  int _Version = 1;
  std::vector<Contestant> _First;
  std::vector<Contestant> _Unchanged;
  std::vector<Contestant> _Changed;
  Results _FirstResults;
  Results _UnchangedResults;
  Results _ChangedResults;
};

/// t(1M) / t(100k) of each round, the sizes' runs of a round paired: the
/// sizes take their rounds in turn, so a pair met the same hour of a machine
/// whose speed drifts by a fifth from one half hour to the next. With the
/// sync after each run counted, a first publish shows how the work itself
/// scales: a million small files leave more dirty pages than the kernel holds
/// back, so part of their writeback runs, on cores of its own, within the
/// run, where at 100,000 files all of it comes after.
void PrintScaling(const std::string& scenario, const std::vector<Run>& small,
                  const std::vector<Run>& big, bool withWriteback) {
  const std::vector<double> smallSeconds =
      withWriteback ? SecondsWithWritebackOf(small) : SecondsOf(small);
  const std::vector<double> bigSeconds =
      withWriteback ? SecondsWithWritebackOf(big) : SecondsOf(big);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < smallSeconds.size() && i < bigSeconds.size(); ++i) {
    if (smallSeconds[i] > 0) ratios.push_back(bigSeconds[i] / smallSeconds[i]);
  }
  if (ratios.empty()) return;
  const Spread ratio = SpreadOf(ratios);
  const Spread bigTime = SpreadOf(bigSeconds);
  const Spread smallTime = SpreadOf(smallSeconds);
  const std::string name = scenario + (withWriteback ? "+writeback" : "");
  std::printf("%-24s t(1m)/t(100k) %5.2f [%5.2f %5.2f]", name.c_str(), ratio.median, ratio.min,
              ratio.max);
  if (withWriteback) {
    std::printf("  (%.3f s / %.3f s)\n", bigTime.median, smallTime.median);
  } else {
    std::printf("  goal <= 11 %s\n", ratio.median <= 11 ? "met" : "MISSED");
  }
  char line[160];
  std::snprintf(line, sizeof line, "scaling-%s:1m/100k %.3f %.3f %.3f %.3f", name.c_str(),
                ratio.median, bigTime.median, bigTime.min, bigTime.max);
  g_Summary.push_back(line);
}

void PrintScaling() {
  for (const bool withWriteback : {false, true}) {
    for (const auto& [scenario, bySize] : g_Ours) {
      if (withWriteback && scenario != "first") continue;
      const auto small = bySize.find(100000);
      const auto big = bySize.find(1000000);
      if (small != bySize.end() && big != bySize.end()) {
        PrintScaling(scenario, small->second, big->second, withWriteback);
      }
    }
  }
}

/// Runs the small-file scenarios of every size, the sizes taking their
/// rounds in turn (in the other order every other round), so that each size
/// meets the same hours of the machine and its scaling compares like with
/// like. Every size's trees stay on the disk until the end.
bool RunSmallFiles(const Options& options) {
  std::vector<std::unique_ptr<Bench>> benches;
  bool ok = true;
  for (const long files : options.sizes) {
    const fs::path project = options.root / SizeLabel(files) / "project";
    std::printf("generating %ld files\n", files);
    std::fflush(stdout);
    benches.push_back(std::make_unique<Bench>(options, project, files));
    ok = ok && GenerateTree(options, files, project);
  }
  int rounds = 0;
  for (const auto& bench : benches) rounds = std::max(rounds, bench->rounds());
  for (const auto& bench : benches) {
    if (ok) bench->startSmallFiles();
  }
  for (int round = 0; ok && round < rounds; ++round) {
    for (std::size_t i = 0; ok && i < benches.size(); ++i) {
      Bench& bench = *benches[round % 2 == 0 ? i : benches.size() - 1 - i];
      if (round < bench.rounds()) ok = bench.runSmallFilesRound(round);
    }
  }
  for (const auto& bench : benches) ok = ok && bench->reportSmallFiles();
  if (!options.keep) {
    for (const long files : options.sizes) Remove(options.root / SizeLabel(files));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  std::printf(
      "deploycore publish against cp -a and rsync -a --delete; %d rounds, %ld-byte files, "
      "%ld per folder, in %s\n",
      options.rounds, options.fileSize, options.filesPerFolder, options.root.c_str());
  bool ok = RunSmallFiles(options);
  if (ok && options.large) {
    const fs::path project = options.root / "large" / "project";
    std::printf("generating %ld files of %ld MB\n", options.largeCount, options.largeMb);
    std::fflush(stdout);
    ok = GenerateLargeFiles(options, project) &&
         Bench(options, project, options.largeCount).runLargeFiles();
    if (!options.keep) Remove(project.parent_path());
  }
  PrintScaling();
  std::printf("# scenario:peer ratio median min max\n");
  for (const std::string& line : g_Summary) std::printf("%s\n", line.c_str());
  if (!options.keep) Remove(options.root);
  return ok ? 0 : 1;
}
