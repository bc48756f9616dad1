// Times the command `deploycore publish` on the shapes of deploy file that
// users write, each on a generated project, against its peers and against
// floors: what any program doing the same work on every processor must at
// least spend. Every contestant is a child process of its own.
//
// Shapes (the deploy file and the tree the bench generates):
//   default    <Target name="app" deploy="all-files"/>, no model file: the
//              command's default model walks the target folder
//   model      the same through a model file that lists every source file
//   include    deploy="all" include="tree"
//   patterns   `**` include patterns with excludes
//   targets    100 targets of a hundredth of the files each
//   configs    200 configuration files with their transform files
//   deep       a tree 30 folders deep (first publish and no-op only)
//
// Scenarios of each shape and size:
//   first      against cp -a, rsync -a --delete, the parallel copy floor
//              (dc_par_copy_floor), and on one processor against cp -a
//   noop       nothing changed: against the parallel walk-and-stat floor of
//              both trees (dc_par_walk_floor), the one-thread walk, rsync;
//              `check` alone and `publish --strict` against the plain run
//   cleanup    half the source's folders of files deleted: against rsync and
//              the parallel delete of the same entries (dc_par_delete_floor)
//   cold-first, cold-noop (--cold) with the caches dropped before each run:
//              against the copy floor reading ahead, and the walk floor
// The library driven directly (dc_publish_bench --publish-once) runs on the
// include shape, whose deploy file its host model answers.
//
// Each round runs every contestant of a scenario once, in an order that
// changes from round to round so that each follows each other one equally
// often (a run changes what the next one meets), each after a sync and on a
// start state prepared for it; a warm first publish also after every source
// file was read again, so that no contestant reads the disk, and into the
// folder where the command publishes, the same for every contestant. A ratio
// is the median of the rounds' ratios (ours over the peer's time of the same
// round). The sizes of a shape take their rounds in turn, so that the scaling
// from one size to the next pairs runs of the same hour; a shape's trees are
// removed before the next shape's are made.
//
//   dc_compare_bench [--sizes N,N...] [--shapes S,S...|none] [--rounds R] [--cores N]
//                    [--cold] [--files-per-folder F] [--file-size BYTES]
//                    [--large] [--large-count C] [--large-mb MB] [--large-rounds R]
//                    [--durable] [--durable-max-files N] [--big-rounds R]
//                    [--root DIR] [--bin DIR] [--keep]
//
// --cores N runs every contestant under `taskset -c 0-(N-1)` (the command and
// the floors with their default thread counts, which follow the affinity
// mask). --cold adds the cold rows; where the caches cannot be dropped it says
// so and skips them. --shapes none with --large runs only the big files.
// --durable adds `publish --durable` to a first publish, on trees of at most
// N files (10000 unless told). Trees of a million files and more run
// --big-rounds rounds (4 unless told).
//
// The last lines are for scripts: one per scenario and peer,
//   scenario:peer ratio median min max
// with times in seconds (ours), `:KB-per-file` lines with the peak resident
// size per file and in MB, and one line per goal,
//   goal NAME SCOPE: FIGURE <= LIMIT met|MISSED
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
#include <fstream>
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

const char* const kAllShapes[] = {"default", "model",   "include", "patterns",
                                  "targets", "configs", "deep"};

struct Options {
  std::vector<long> sizes{10000, 100000};
  std::vector<std::string> shapes{std::begin(kAllShapes), std::end(kAllShapes)};
  // A first publish of 100,000 files swings a tenth either way from round to
  // round: five rounds left its median at the mercy of one or two.
  int rounds = 9;
  int cores = 0;
  bool cold = false;
  long filesPerFolder = 50;
  long fileSize = 1024;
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

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::vector<long> ParseSizes(const std::string& text) {
  std::vector<long> sizes;
  for (const std::string& piece : SplitList(text)) {
    const long size = std::atol(piece.c_str());
    if (size > 0) sizes.push_back(size);
  }
  return sizes;
}

bool KnownShape(const std::string& name) {
  return std::find(std::begin(kAllShapes), std::end(kAllShapes), name) != std::end(kAllShapes);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  bool known = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sizes" && hasValue) {
      options.sizes = ParseSizes(argv[++i]);
    } else if (arg == "--shapes" && hasValue) {
      // "none" with --large: only the big files.
      options.shapes = SplitList(argv[++i]);
      if (options.shapes == std::vector<std::string>{"none"}) options.shapes.clear();
      for (const std::string& shape : options.shapes) known = known && KnownShape(shape);
    } else if (arg == "--rounds" && hasValue) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--cores" && hasValue) {
      options.cores = std::atoi(argv[++i]);
    } else if (arg == "--cold") {
      options.cold = true;
    } else if (arg == "--files-per-folder" && hasValue) {
      options.filesPerFolder = std::atol(argv[++i]);
    } else if (arg == "--file-size" && hasValue) {
      options.fileSize = std::atol(argv[++i]);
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
      known = false;
    }
  }
  if (!known) {
    std::fprintf(stderr,
                 "usage: %s [--sizes N,N...] [--shapes S,S...] [--rounds R] [--cores N] [--cold] "
                 "[--files-per-folder F] [--file-size BYTES] [--large] [--large-count C] "
                 "[--large-mb MB] [--large-rounds R] [--durable] [--durable-max-files N] "
                 "[--big-rounds R] [--root DIR] [--bin DIR] [--keep]\n"
                 "shapes: default, model, include, patterns, targets, configs, deep\n",
                 argv[0]);
    return false;
  }
  if (options.root.empty()) {
    options.root = fs::temp_directory_path() / ("dc-compare-" + std::to_string(::getpid()));
  }
  if (options.bin.empty()) options.bin = fs::read_symlink("/proc/self/exe").parent_path();
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return !options.sizes.empty() && (!options.shapes.empty() || options.large) &&
         options.rounds > 0 && options.cores >= 0 &&
         (processors <= 0 || options.cores <= processors) && options.filesPerFolder > 0 &&
         options.fileSize >= 0 && options.largeCount > 0 && options.largeMb > 0 &&
         options.largeRounds > 0 && options.bigRounds > 0;
}

// ----- generated projects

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

/// One folder of the generated tree and the files directly in it.
struct Leaf {
  std::string folder;  // relative to the project, without a trailing '/'
  std::vector<std::string> files;
  /// Which files the deploy file publishes (the others it leaves out).
  std::vector<bool> published;
  /// Whether the cleanup scenario deletes it (every other leaf that may be).
  bool deleted = false;
};

/// A deploy file, with the tree it publishes.
struct Shape {
  std::string name;
  /// The folders directly below the project that hold the tree: the peers
  /// copy them as they are, the excluded files too.
  std::vector<std::string> sources;
  std::vector<Leaf> leaves;
  std::string deploy;
  /// A model file lists every source file (Bench.model.json), and one the
  /// files the cleanup scenario leaves (Bench.half.model.json).
  bool model = false;
  bool cleanup = true;
  /// The library's host model (the base folder project/tree) fits it.
  bool library = false;

  long files() const {
    long count = 0;
    for (const Leaf& leaf : leaves) count += static_cast<long>(leaf.files.size());
    return count;
  }
  long published() const {
    long count = 0;
    for (const Leaf& leaf : leaves) {
      count += std::count(leaf.published.begin(), leaf.published.end(), true);
    }
    return count;
  }
};

/// The folder of leaf `k` below `source`: three levels of ten branches, and
/// `extra` chain folders below those.
std::string LeafFolder(const std::string& source, long k, int extra) {
  char path[96];
  std::snprintf(path, sizeof path, "%s/d%ld/e%ld/f%ld", source.c_str(), k / 100, k / 10 % 10,
                k % 10);
  std::string folder = path;
  for (int level = 1; level <= extra; ++level) folder += "/l" + std::to_string(level);
  return folder;
}

/// `files` files below `source` in leaves of `perFolder`, named by their
/// number `n`, each with the extension `extension(n)` gives.
void AddTree(Shape& shape, const std::string& source, long files, long perFolder, int extra,
             long& n, const std::function<std::string(long)>& extension) {
  shape.sources.push_back(source);
  const long leaves = (files + perFolder - 1) / perFolder;
  for (long k = 0; k < leaves; ++k) {
    Leaf leaf;
    leaf.folder = LeafFolder(source, k, extra);
    for (long i = 0; i < perFolder && k * perFolder + i < files; ++i, ++n) {
      leaf.files.push_back("file" + std::to_string(n) + extension(n));
      leaf.published.push_back(true);
    }
    leaf.deleted = k % 2 == 1;
    shape.leaves.push_back(std::move(leaf));
  }
}

/// A file directly in a deploy="all" target's base folder, for its rule.
void AddTopFile(Shape& shape, const std::string& source) {
  shape.leaves.push_back({source, {"top.txt"}, {true}, false});
}

Shape MakeShape(const std::string& name, long files, long perFolder) {
  Shape shape;
  shape.name = name;
  long n = 0;
  const auto txt = [](long) { return std::string(".txt"); };
  const std::string head = "<Deploy><Platform name=\"bench\">";
  const std::string tail = "</Platform></Deploy>\n";
  if (name == "default" || name == "model" || name == "deep") {
    AddTree(shape, "app", files, perFolder, name == "deep" ? 27 : 0, n, txt);
    shape.deploy = head + "<Target name=\"app\" deploy=\"all-files\"/>" + tail;
    shape.model = name == "model";
    shape.cleanup = name != "deep";
  } else if (name == "include") {
    AddTree(shape, "tree", files, perFolder, 0, n, txt);
    AddTopFile(shape, "tree");
    shape.deploy = head + "<Target name=\"tree\" deploy=\"all\" include=\"tree\"/>" + tail;
    shape.library = true;
  } else if (name == "patterns") {
    // One file in fifty is a .json, one in a hundred a .log and one a .tmp,
    // which the excludes leave out.
    AddTree(shape, "app", files, perFolder, 0, n, [](long k) {
      return k % 50 == 1 ? ".json" : k % 100 == 2 ? ".log" : k % 100 == 3 ? ".tmp" : ".txt";
    });
    for (Leaf& leaf : shape.leaves) {
      for (std::size_t i = 0; i < leaf.files.size(); ++i) {
        const std::string& file = leaf.files[i];
        leaf.published[i] = file.ends_with(".txt") || file.ends_with(".json");
      }
    }
    AddTopFile(shape, "app");
    shape.deploy = head +
                   "<Target name=\"app\" deploy=\"all\" include=\"app/**/*.txt; app/**/*.json\" "
                   "exclude=\"app/**/*.log; app/**/*.tmp\"/>" +
                   tail;
  } else if (name == "targets") {
    std::string targets;
    for (int t = 0; t < 100; ++t) {
      std::string target = std::to_string(t);
      target.insert(0, 1, 't');
      AddTree(shape, target, files / 100 + (t < files % 100 ? 1 : 0), perFolder, 0, n, txt);
      targets += "<Target name=\"" + target + "\" deploy=\"all-files\"/>";
    }
    shape.deploy = head + targets + tail;
  } else if (name == "configs") {
    AddTree(shape, "app", files, perFolder, 0, n, txt);
    // 200 leaves spread over the tree get a configuration file and its
    // transform file, which the exclude leaves out of the publication.
    const std::size_t step = std::max<std::size_t>(1, shape.leaves.size() / 200);
    for (std::size_t k = 0, configs = 0; k < shape.leaves.size() && configs < 200;
         k += step, ++configs) {
      shape.leaves[k].files.push_back("web.config");
      shape.leaves[k].published.push_back(true);
      shape.leaves[k].files.push_back("web.config.deploy");
      shape.leaves[k].published.push_back(false);
    }
    shape.deploy = head +
                   "<Target name=\"app\" deploy=\"all-files\" "
                   "exclude=\"app/**/*.config.deploy\"/>" +
                   tail;
  }
  return shape;
}

/// `size` bytes that differ from file to file.
std::string ContentOf(const std::string& name, long size) {
  std::string text = "file " + name + "\n";
  text.resize(static_cast<std::size_t>(size), static_cast<char>('a' + name.size() % 26));
  return text;
}

/// A configuration file of some fifty settings, and a transform that changes
/// one of them and adds one.
std::string ConfigText(const std::string& folder) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n  <appSettings>\n";
  for (int i = 0; i < 50; ++i) {
    text += "    <add key=\"Setting" + std::to_string(i) + "\" value=\"" + folder + "\" />\n";
  }
  return text + "  </appSettings>\n</configuration>\n";
}

const char* const kTransformText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n  <appSettings>\n"
    "    <add key=\"Setting7\" value=\"Production\" />\n"
    "  </appSettings>\n  <system.web>\n    <customErrors mode=\"On\" />\n  </system.web>\n"
    "</configuration>\n";

bool WriteLeaf(const fs::path& project, const Leaf& leaf, long fileSize) {
  std::error_code error;
  const fs::path folder = project / leaf.folder;
  fs::create_directories(folder, error);
  if (error) return false;
  for (const std::string& file : leaf.files) {
    const std::string text = file == "web.config"          ? ConfigText(leaf.folder)
                             : file == "web.config.deploy" ? std::string(kTransformText)
                                                           : ContentOf(file, fileSize);
    if (!WriteText(folder / file, text)) return false;
  }
  return true;
}

/// A JSON text of every listed source file of the target `app`, relative to
/// its base folder: all of them, or those the cleanup leaves.
std::string ModelText(const Shape& shape, bool remaining) {
  std::string text = "{\"targets\": {\"app\": {\"sourceFiles\": [\n";
  bool first = true;
  for (const Leaf& leaf : shape.leaves) {
    if (remaining && leaf.deleted) continue;
    const std::string folder = leaf.folder == "app" ? "" : leaf.folder.substr(4) + "/";
    for (const std::string& file : leaf.files) {
      text += (first ? "\"" : ",\n\"") + folder + file + "\"";
      first = false;
    }
  }
  return text + "\n]}}}\n";
}

bool GenerateShape(const Shape& shape, long fileSize, const fs::path& project) {
  std::error_code error;
  fs::create_directories(project, error);
  if (error || !WriteText(project / "Bench.proj", "bench project\n") ||
      !WriteText(project / "bench.deploy", shape.deploy)) {
    return false;
  }
  if (shape.model && (!WriteText(project / "Bench.model.json", ModelText(shape, false)) ||
                      !WriteText(project / "Bench.half.model.json", ModelText(shape, true)))) {
    return false;
  }
  for (const Leaf& leaf : shape.leaves) {
    if (!WriteLeaf(project, leaf, fileSize)) return false;
  }
  return true;
}

/// The project of the include shape with a few big files in place of the tree.
bool GenerateLargeFiles(const Options& options, const fs::path& project) {
  Shape shape = MakeShape("include", 0, 1);
  if (!GenerateShape(shape, 0, project)) return false;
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
  if (!run.ok) {
    std::string line;
    for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
    std::fprintf(stderr, "failed (status %d): %s\n", status, line.c_str());
  }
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

/// Writes out what is dirty and drops the page cache, the folder and the
/// inode caches; false where the system refuses it (a container may).
bool DropCaches() {
  ::sync();
  const int file = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  const bool ok = file >= 0 && ::write(file, "3\n", 2) == 2;
  if (file >= 0 && ::close(file) != 0) return false;
  return ok;
}

bool RunRound(const std::string& scenario, const std::vector<Contestant>& contestants, int round,
              bool cold, Results& results) {
  bool ok = true;
  for (const std::size_t index : RoundOrder(contestants.size(), round)) {
    const Contestant& contestant = contestants[index];
    if (contestant.prepare && !contestant.prepare()) return false;
    // Nothing left to write back from the generation, a change or another
    // contestant, so no run pays for another's writes.
    ::sync();
    if (cold && !DropCaches()) return false;
    Run run = RunChild(contestant.argv);
    const auto written = std::chrono::steady_clock::now();
    ::sync();
    run.writebackSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
    ok = ok && run.ok;
    results[contestant.name].push_back(run);
    // Each run as it ends, in the order it ran: which place in a round is
    // slow is otherwise lost in the medians.
    std::printf("    %-10s %-11s %8.3f s  +writeback %7.3f s  read %ld KB\n", scenario.c_str(),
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

// ----- goals and the report

/// A goal a ratio should meet: at most `limit`, or below it where `ahead`.
struct Goal {
  std::string name;
  double limit = 0;
  bool ahead = false;
};

/// The runs of `ours` over those of `peer` in the same rounds, with the goals
/// their median ratio should meet.
struct Comparison {
  std::string ours;
  std::string peer;
  std::vector<Goal> goals;
};

std::vector<std::string> g_Summary;
std::vector<std::string> g_Goals;
const std::chrono::steady_clock::time_point g_Start = std::chrono::steady_clock::now();

void AddGoal(const Goal& goal, const std::string& scope, double figure) {
  const bool met = goal.ahead ? figure < goal.limit : figure <= goal.limit;
  char line[256];
  std::snprintf(line, sizeof line, "goal %s %s: %.3f %s %.2f %s", goal.name.c_str(), scope.c_str(),
                figure, goal.ahead ? "<" : "<=", goal.limit, met ? "met" : "MISSED");
  g_Goals.push_back(line);
}

std::string SizeLabel(long files) {
  if (files % 1000000 == 0) return std::to_string(files / 1000000) + "m";
  if (files % 1000 == 0) return std::to_string(files / 1000) + "k";
  return std::to_string(files);
}

/// The median peak resident size of a contestant's runs, in KB per file.
double KbPerFile(const std::vector<Run>& runs, long files) {
  std::vector<double> kb;
  for (const Run& run : runs) kb.push_back(static_cast<double>(run.maxRssKb));
  return Median(kb) / static_cast<double>(std::max(1L, files));
}

/// Prints a scenario's figures: each of ours once (its time and peak memory),
/// then each comparison's ratio, and files the summary lines and the goals.
/// A summary line names the scenario, prefixed by our contestant where it is
/// not the plain command (`check-noop-default-10k:command`).
void Report(const std::string& scenario, const std::string& scope, const Results& results,
            const std::vector<Comparison>& comparisons, long files) {
  std::vector<std::string> printed;
  for (const Comparison& comparison : comparisons) {
    if (!results.contains(comparison.ours) || !results.contains(comparison.peer)) continue;
    const std::vector<Run>& mine = results.at(comparison.ours);
    const Spread time = SpreadOf(SecondsOf(mine));
    const std::string name =
        (comparison.ours == "command" ? "" : comparison.ours + "-") + scenario + "-" + scope;
    if (std::find(printed.begin(), printed.end(), comparison.ours) == printed.end()) {
      printed.push_back(comparison.ours);
      int threads = 0;
      for (const Run& run : mine) threads = std::max(threads, run.threads);
      const double kb = KbPerFile(mine, files);
      std::printf("%-26s %-14s %8.3f s [%8.3f %8.3f]  peak %7.1f MB (%.3f KB/file)  threads %d\n",
                  (scenario + "-" + scope).c_str(), comparison.ours.c_str(), time.median, time.min,
                  time.max, kb * static_cast<double>(files) / 1024, kb, threads);
      char line[200];
      std::snprintf(line, sizeof line, "%s:KB-per-file %.3f %.1f", name.c_str(), kb,
                    kb * static_cast<double>(files) / 1024);
      g_Summary.push_back(line);
    }
    const std::vector<Run>& theirs = results.at(comparison.peer);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
      ratios.push_back(theirs[i].seconds > 0 ? mine[i].seconds / theirs[i].seconds : 0);
    }
    const Spread peer = SpreadOf(SecondsOf(theirs));
    const Spread ratio = SpreadOf(ratios);
    std::string goals;
    for (const Goal& goal : comparison.goals) {
      const bool met = goal.ahead ? ratio.median < goal.limit : ratio.median <= goal.limit;
      char text[64];
      std::snprintf(text, sizeof text, "  goal %s %.2f %s", goal.ahead ? "<" : "<=", goal.limit,
                    met ? "met" : "MISSED");
      goals += text;
      AddGoal(goal, scope, ratio.median);
    }
    std::printf("%-26s   %-12s %8.3f s [%8.3f %8.3f]  %s/%s %5.2f [%5.2f %5.2f]%s\n", "",
                comparison.peer.c_str(), peer.median, peer.min, peer.max, comparison.ours.c_str(),
                comparison.peer.c_str(), ratio.median, ratio.min, ratio.max, goals.c_str());
    char line[200];
    std::snprintf(line, sizeof line, "%s:%s %.3f %.3f %.3f %.3f", name.c_str(),
                  comparison.peer.c_str(), ratio.median, time.median, time.min, time.max);
    g_Summary.push_back(line);
  }
  std::fflush(stdout);
}

/// Our runs per shape and scenario, and size, round by round, for the scaling
/// lines.
std::map<std::string, std::map<long, std::vector<Run>>> g_Ours;

/// Prefixes a program with `taskset -c 0-(cores-1)` (nothing for 0 cores).
std::vector<std::string> Pinned(std::vector<std::string> argv, int cores) {
  if (cores <= 0) return argv;
  const std::string processors = cores == 1 ? "0" : "0-" + std::to_string(cores - 1);
  argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", processors});
  return argv;
}

long CountFiles(const fs::path& folder) {
  long files = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) ++files;
  }
  return files;
}

/// One shape at one size: its project, the rounds of its scenarios, and
/// what they found.
class Bench {
 public:
  Bench(const Options& options, const std::string& shape, long files, const fs::path& folder,
        bool cold)
      : _Options(options),
        _Shape(MakeShape(shape, files, options.filesPerFolder)),
        _Folder(folder),
        _Files(files),
        _Scope(shape + "-" + SizeLabel(files)),
        _Rounds(files >= 1000000 ? options.bigRounds : options.rounds),
        _Cold(cold) {}

  int rounds() const { return _Rounds; }

  bool generate() {
    std::error_code error;
    fs::create_directories(mirrored(), error);
    if (error || !GenerateShape(_Shape, _Options.fileSize, project())) return false;
    std::string list;
    for (const Leaf& leaf : _Shape.leaves) {
      if (!leaf.deleted) continue;
      const std::string folder = (published() / leaf.folder).string();
      for (std::size_t i = 0; i < leaf.files.size(); ++i) {
        if (leaf.published[i]) list += folder + "/" + leaf.files[i] + "\n";
      }
      list += folder + "/\n";
    }
    return WriteText(deleteList(), list);
  }

  /// One round of each scenario.
  bool runRound(int round) {
    std::printf("  %s round %d of %d (%.0f s into the run)\n", _Scope.c_str(), round + 1, _Rounds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - g_Start).count());
    std::fflush(stdout);
    bool ok = RunRound("first", first(), round, false, _Results["first"]) && mirror() &&
              RunRound("noop", noop(), round, false, _Results["noop"]);
    if (ok && _Shape.cleanup)
      ok = RunRound("cleanup", cleanup(), round, false, _Results["cleanup"]);
    if (ok && _Cold) {
      ok = RunRound("cold-first", coldFirst(), round, true, _Results["cold-first"]) && mirror() &&
           RunRound("cold-noop", coldNoop(), round, true, _Results["cold-noop"]);
    }
    return ok && restoreSource();
  }

  void report() const {
    std::vector<Comparison> first{
        {"command", "copy-floor", {{"first/copy-floor", 1.3}}},
        {"command", "cp-a", coresGoal("first", "cp-a")},
        {"command", "rsync", coresGoal("first", "rsync")},
        {"1core", "cp-a", {{"first-on-1-core/cp-a", 1.0, true}}},
        {"command", "library", {{"first/library", 1.05}}},
        {"durable", "command", {}},
        {"durable", "cp-a", {}},
    };
    Report("first", _Scope, _Results.at("first"), first, _Files);
    std::vector<Comparison> noop{
        {"command", "walk-floor", {{"noop/walk-floor", 2.0}}},
        {"command", "walk-1", {}},
        {"command", "rsync", withGoal(coresGoal("noop", "rsync"), {"noop/rsync", 0.2})},
        {"command", "library", {{"noop/library", 1.05}}},
        {"check", "command", {{"check/noop", 0.1}}},
        {"strict", "command", {{"strict/noop", 1.0}}},
    };
    Report("noop", _Scope, _Results.at("noop"), noop, _Files);
    if (_Results.contains("cleanup")) {
      std::vector<Comparison> cleanup{
          {"command", "delete-floor", {{"cleanup/delete-floor", 1.3}}},
          {"command", "rsync", coresGoal("cleanup", "rsync")},
      };
      Report("cleanup", _Scope, _Results.at("cleanup"), cleanup, _Files);
    }
    if (_Results.contains("cold-first")) {
      std::vector<Comparison> coldFirst{
          {"command", "copy-floor-ra", {{"cold-first/copy-floor-read-ahead", 1.2}}},
          {"command", "cp-a", coresGoal("cold-first", "cp-a")},
          {"command", "rsync", coresGoal("cold-first", "rsync")},
      };
      Report("cold-first", _Scope, _Results.at("cold-first"), coldFirst, _Files);
      std::vector<Comparison> coldNoop{
          {"command", "walk-floor", {{"cold-noop/walk-floor", 1.5}}},
          {"command", "rsync", coresGoal("cold-noop", "rsync")},
      };
      Report("cold-noop", _Scope, _Results.at("cold-noop"), coldNoop, _Files);
    }
    // At 10k files the process's own few MB outweigh what each file costs.
    double kb = 0;
    for (const auto& [scenario, results] : _Results) {
      for (const char* ours : {"command", "strict", "check", "1core"}) {
        if (results.contains(ours)) kb = std::max(kb, KbPerFile(results.at(ours), _Files));
      }
    }
    if (_Files >= 100000) AddGoal({"memory-KB-per-file", 0.4}, _Scope, kb);
    for (const auto& [scenario, results] : _Results) {
      g_Ours[_Shape.name + " " + scenario][_Files] = results.at("command");
    }
  }

  void remove() const { Remove(_Folder); }

 private:
  fs::path project() const { return _Folder / "project"; }
  fs::path ours() const { return project() / ".deploy"; }
  /// Where the command publishes. Every contestant of a first publish writes
  /// there: where a file system puts a new tree, and whether its bitmaps and
  /// inode tables are still in memory, depends on the folder, and on what
  /// was deleted there moments before.
  fs::path published() const { return ours() / "default" / "bench"; }
  /// Where rsync keeps its copy for the runs that start from a published tree.
  fs::path mirrored() const { return _Folder / "rsync"; }
  fs::path deleteList() const { return _Folder / "delete.list"; }

  /// With --cores N, every scenario ahead of rsync and cp -a.
  std::vector<Goal> coresGoal(const std::string& scenario, const std::string& peer) const {
    if (_Options.cores <= 0) return {};
    return {{scenario + "-on-" + std::to_string(_Options.cores) + "-cores/" + peer, 1.0, true}};
  }
  static std::vector<Goal> withGoal(std::vector<Goal> goals, const Goal& goal) {
    goals.insert(goals.begin(), goal);
    return goals;
  }

  std::vector<std::string> sourcePaths() const {
    std::vector<std::string> paths;
    for (const std::string& source : _Shape.sources) paths.push_back((project() / source).string());
    return paths;
  }
  std::vector<std::string> command(const std::string& subcommand,
                                   std::vector<std::string> extra = {}, int cores = -1) const {
    std::vector<std::string> argv{(_Options.bin / "deploycore").string(), subcommand,
                                  (project() / "Bench.proj").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return Pinned(argv, cores < 0 ? _Options.cores : cores);
  }
  std::vector<std::string> library() const {
    return Pinned({(_Options.bin / "dc_publish_bench").string(), "--root", _Folder.string(),
                   "--publish-once"},
                  _Options.cores);
  }
  /// cp -a on processor 0: it copies on one thread, so the pin takes nothing
  /// from it, and a first publish on that one processor meets it there.
  std::vector<std::string> cp() const {
    std::vector<std::string> argv{"/bin/cp", "-a"};
    for (const std::string& source : sourcePaths()) argv.push_back(source);
    argv.push_back(published().string() + "/");
    return Pinned(argv, 1);
  }
  std::vector<std::string> rsync(const fs::path& destination, int cores) const {
    std::vector<std::string> argv{"/usr/bin/rsync", "-a", "--delete"};
    for (const std::string& source : sourcePaths()) argv.push_back(source);
    argv.push_back(destination.string() + "/");
    return Pinned(argv, cores);
  }
  std::vector<std::string> copyFloor(bool readAhead) const {
    std::vector<std::string> argv{(_Options.bin / "dc_par_copy_floor").string()};
    if (readAhead) argv.push_back("--read-ahead");
    for (const std::string& source : sourcePaths()) argv.push_back(source);
    argv.push_back(published().string());
    return Pinned(argv, _Options.cores);
  }
  std::vector<std::string> walkFloor(const char* program) const {
    std::vector<std::string> argv{(_Options.bin / program).string()};
    for (const std::string& source : sourcePaths()) argv.push_back(source);
    argv.push_back(published().string());
    return Pinned(argv, _Options.cores);
  }

  std::vector<Contestant> first() {
    const auto bare = [this] { return restoreSource() && clearDestinations() && readSource(); };
    std::vector<Contestant> contestants{
        {"command", bare, command("publish")},
        {"cp-a", bare, cp()},
        {"rsync", bare, rsync(published(), _Options.cores)},
        {"copy-floor", bare, copyFloor(false)},
    };
    if (_Options.cores != 1) contestants.push_back({"1core", bare, command("publish", {}, 1)});
    if (_Shape.library) contestants.push_back({"library", bare, library()});
    if (_Options.durable && _Files <= _Options.durableMaxFiles) {
      contestants.push_back({"durable", bare, command("publish", {"--durable"})});
    }
    return contestants;
  }

  std::vector<Contestant> noop() const {
    std::vector<Contestant> contestants{
        {"command", nullptr, command("publish")},
        {"strict", nullptr, command("publish", {"--strict"})},
        {"check", nullptr, command("check")},
        {"rsync", nullptr, rsync(mirrored(), _Options.cores)},
        {"walk-floor", nullptr, walkFloor("dc_par_walk_floor")},
        {"walk-1", nullptr, walkFloor("dc_walk_floor")},
    };
    if (_Shape.library) contestants.push_back({"library", nullptr, library()});
    return contestants;
  }

  /// Each contestant deletes half the files of a published tree whose source
  /// lost them: the tree it works on is published again (untimed) where the
  /// one before left it halved.
  std::vector<Contestant> cleanup() {
    const auto ours = [this] { return halveFor(_OursHalved, command("publish", {}, 0)); };
    const auto peer = [this] { return halveFor(_RsyncHalved, rsync(mirrored(), 0)); };
    std::vector<std::string> extra;
    if (_Shape.model) extra = {"--model", (project() / "Bench.half.model.json").string()};
    return {
        {"command", ours, command("publish", extra)},
        {"rsync", peer, rsync(mirrored(), _Options.cores)},
        {"delete-floor", ours,
         Pinned({(_Options.bin / "dc_par_delete_floor").string(), deleteList().string()},
                _Options.cores)},
    };
  }

  std::vector<Contestant> coldFirst() {
    const auto bare = [this] { return restoreSource() && clearDestinations(); };
    return {
        {"command", bare, command("publish")},
        {"cp-a", bare, cp()},
        {"rsync", bare, rsync(published(), _Options.cores)},
        {"copy-floor-ra", bare, copyFloor(true)},
    };
  }

  std::vector<Contestant> coldNoop() const {
    return {
        {"command", nullptr, command("publish")},
        {"rsync", nullptr, rsync(mirrored(), _Options.cores)},
        {"walk-floor", nullptr, walkFloor("dc_par_walk_floor")},
    };
  }

  /// Every contestant of a warm first publish reads a source that is in memory.
  bool readSource() const {
    for (const std::string& source : sourcePaths()) ReadTree(source);
    return true;
  }

  /// Ours removed for a first publish; rsync's copy stays, for the runs
  /// that start from a published tree.
  bool clearDestinations() const {
    Remove(ours());
    std::error_code error;
    fs::create_directories(published(), error);
    return !error;
  }

  /// The cleanup's half of the source is moved aside and back, which leaves
  /// the files as they were, their times too.
  fs::path aside(std::size_t leaf) const { return _Folder / "aside" / std::to_string(leaf); }

  bool restoreSource() {
    if (!_SourceHalved) return true;
    for (std::size_t i = 0; i < _Shape.leaves.size(); ++i) {
      std::error_code error;
      if (_Shape.leaves[i].deleted)
        fs::rename(aside(i), project() / _Shape.leaves[i].folder, error);
      if (error) return false;
    }
    _SourceHalved = false;
    return true;
  }

  bool halveSource() {
    std::error_code error;
    fs::create_directories(_Folder / "aside", error);
    for (std::size_t i = 0; !error && i < _Shape.leaves.size(); ++i) {
      if (_Shape.leaves[i].deleted)
        fs::rename(project() / _Shape.leaves[i].folder, aside(i), error);
    }
    _SourceHalved = true;
    return !error;
  }

  /// The whole tree published again where it was halved, then half the
  /// source deleted; the tree is halved once the contestant has run.
  bool halveFor(bool& halved, const std::vector<std::string>& publish) {
    if (!restoreSource()) return false;
    if (halved && !RunChild(publish).ok) return false;
    halved = true;
    return halveSource();
  }

  /// Leaves ours and rsync's trees published, untimed, for the scenarios
  /// that start from a published tree: the first publish left in ours
  /// whichever contestant ran last (each keeps the source's times, so the
  /// command then copies nothing, and deletes what the deploy file leaves
  /// out), and rsync's copy is made again where the cleanup halved it. Both
  /// are counted.
  bool mirror() {
    if (!restoreSource() || !RunChild(command("publish", {}, 0)).ok) return false;
    std::error_code error;
    if ((_RsyncHalved || !fs::exists(mirrored() / _Shape.sources.front(), error)) &&
        !RunChild(rsync(mirrored(), 0)).ok) {
      return false;
    }
    _OursHalved = false;
    _RsyncHalved = false;
    long inMirror = 0;
    for (const std::string& source : _Shape.sources) inMirror += CountFiles(mirrored() / source);
    const long publishedFiles = CountFiles(published());
    if (publishedFiles == _Shape.published() && inMirror == _Shape.files()) return true;
    std::fprintf(stderr, "%s: files published %ld (expected %ld), mirrored %ld (expected %ld)\n",
                 _Scope.c_str(), publishedFiles, _Shape.published(), inMirror, _Shape.files());
    return false;
  }

  const Options& _Options;
  Shape _Shape;
  fs::path _Folder;
  long _Files;
  std::string _Scope;
  int _Rounds;
  bool _Cold;
  bool _SourceHalved = false;
  bool _OursHalved = false;
  bool _RsyncHalved = false;
  std::map<std::string, Results> _Results;
};

/// A first publish of a few big files: against the copy floor per file, cp -a
/// and the library.
bool RunLargeFiles(const Options& options) {
  const fs::path project = options.root / "large" / "project";
  std::printf("generating %ld files of %ld MB\n", options.largeCount, options.largeMb);
  std::fflush(stdout);
  if (!GenerateLargeFiles(options, project)) return false;
  const fs::path published = project / ".deploy" / "default" / "bench";
  const auto bare = [&] {
    Remove(project / ".deploy");
    std::error_code error;
    fs::create_directories(published, error);
    ReadTree(project / "tree");
    return !error;
  };
  const std::string tree = (project / "tree").string();
  std::vector<Contestant> first{
      {"command", bare,
       Pinned({(options.bin / "deploycore").string(), "publish", (project / "Bench.proj").string()},
              options.cores)},
      {"library", bare,
       Pinned({(options.bin / "dc_publish_bench").string(), "--root",
               project.parent_path().string(), "--publish-once"},
              options.cores)},
      {"cp-a", bare, Pinned({"/bin/cp", "-a", tree, published.string() + "/"}, 1)},
      {"copy-floor", bare,
       Pinned({(options.bin / "dc_par_copy_floor").string(), tree, published.string()},
              options.cores)},
  };
  Results results;
  bool ok = true;
  for (int round = 0; ok && round < options.largeRounds; ++round) {
    std::printf("  large round %d of %d\n", round + 1, options.largeRounds);
    std::fflush(stdout);
    ok = RunRound("large", first, round, false, results);
  }
  if (ok) {
    const std::string scope =
        std::to_string(options.largeCount) + "x" + std::to_string(options.largeMb) + "mb";
    Report("large", scope, results,
           {{"command", "copy-floor", {{"large/copy-floor", 1.0}}},
            {"command", "library", {{"large/library", 1.05}}},
            {"command", "cp-a", {}}},
           options.largeCount);
  }
  if (!options.keep) Remove(project.parent_path());
  return ok;
}

/// t(1M) / t(100k) of each round, the sizes' runs of a round paired: the
/// sizes take their rounds in turn, so a pair met the same hour of a machine
/// whose speed drifts by a fifth from one half hour to the next. With the
/// sync after each run counted, a first publish shows how the work itself
/// scales: a million small files leave more dirty pages than the kernel holds
/// back, so part of their writeback runs, on cores of its own, within the
/// run, where at 100,000 files all of it comes after.
void PrintScaling(const std::string& name, const std::vector<Run>& small,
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
  const std::string label = name + (withWriteback ? "+writeback" : "");
  std::printf("%-30s t(1m)/t(100k) %5.2f [%5.2f %5.2f]  (%.3f s / %.3f s)", label.c_str(),
              ratio.median, ratio.min, ratio.max, bigTime.median, smallTime.median);
  if (withWriteback) {
    std::printf("\n");
  } else {
    const Goal goal{"scaling-1m/100k", 11};
    std::printf("  goal <= 11 %s\n", ratio.median <= goal.limit ? "met" : "MISSED");
    AddGoal(goal, name, ratio.median);
  }
  char line[160];
  std::snprintf(line, sizeof line, "scaling-%s:1m/100k %.3f %.3f %.3f %.3f", label.c_str(),
                ratio.median, bigTime.median, bigTime.min, bigTime.max);
  g_Summary.push_back(line);
}

void PrintScaling() {
  for (const bool withWriteback : {false, true}) {
    for (const auto& [key, bySize] : g_Ours) {
      // The key is "shape scenario"; the lines name them scenario-shape.
      const std::string shape = key.substr(0, key.find(' '));
      const std::string scenario = key.substr(key.find(' ') + 1);
      if (withWriteback && scenario != "first") continue;
      const auto small = bySize.find(100000);
      const auto big = bySize.find(1000000);
      if (small != bySize.end() && big != bySize.end()) {
        PrintScaling(scenario + "-" + shape, small->second, big->second, withWriteback);
      }
    }
  }
}

/// Runs one shape at every size, the sizes taking their rounds in turn (in
/// the other order every other round), so that each size meets the same
/// hours of the machine and its scaling compares like with like. The
/// shape's trees are removed at the end.
bool RunShape(const Options& options, const std::string& shape, bool cold) {
  std::vector<std::unique_ptr<Bench>> benches;
  bool ok = true;
  for (const long files : options.sizes) {
    std::printf("generating %s: %ld files\n", shape.c_str(), files);
    std::fflush(stdout);
    benches.push_back(std::make_unique<Bench>(options, shape, files,
                                              options.root / shape / SizeLabel(files), cold));
    ok = ok && benches.back()->generate();
  }
  int rounds = 0;
  for (const auto& bench : benches) rounds = std::max(rounds, bench->rounds());
  for (int round = 0; ok && round < rounds; ++round) {
    for (std::size_t i = 0; ok && i < benches.size(); ++i) {
      Bench& bench = *benches[round % 2 == 0 ? i : benches.size() - 1 - i];
      if (round < bench.rounds()) ok = bench.runRound(round);
    }
  }
  if (ok) {
    for (const auto& bench : benches) bench->report();
  }
  if (!options.keep) {
    for (const auto& bench : benches) bench->remove();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  std::printf(
      "deploycore publish against cp -a, rsync -a --delete and the floors; %d rounds, "
      "%ld-byte files, %ld per folder, in %s; %s; %s\n",
      options.rounds, options.fileSize, options.filesPerFolder, options.root.c_str(),
      options.cores > 0 ? ("on " + std::to_string(options.cores) + " cores").c_str()
                        : "on every core",
      options.cold ? "warm and cold cache" : "warm cache");
  bool cold = options.cold;
  if (cold && !DropCaches()) {
    std::printf("cold: the caches cannot be dropped here (%s): the cold rows are skipped\n",
                std::strerror(errno));
    cold = false;
  }
  bool ok = true;
  for (const std::string& shape : options.shapes) ok = ok && RunShape(options, shape, cold);
  if (ok && options.large) ok = RunLargeFiles(options);
  PrintScaling();
  std::printf("# scenario:peer ratio median min max\n");
  for (const std::string& line : g_Summary) std::printf("%s\n", line.c_str());
  std::printf("# goal NAME SCOPE: FIGURE <= LIMIT met|MISSED\n");
  for (const std::string& line : g_Goals) std::printf("%s\n", line.c_str());
  if (!options.keep) Remove(options.root);
  return ok ? 0 : 1;
}
