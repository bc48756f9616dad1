// Publishes a generated tree of small files in nested folders through the C
// interface, and lets rsync -a --delete do the same on the same tree: a first
// publish, a run where nothing changed, and a run after some files changed.
//
//   dc_publish_bench [--root DIR] [--files N] [--changed-percent P] [--rounds R] [--keep]
//   dc_publish_bench --root DIR --publish-once   (for a profiler: one publish of
//                                                 the tree kept there by --keep)
//
// Each scenario runs R times (3 unless told); the last lines give the median
// of each side, since single runs on a small shared machine swing widely.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "deployer.h"

namespace fs = std::filesystem;

namespace {

// The defaults stand for a run without arguments; an empty root is replaced in ParseOptions by a
// folder of its own under the temporary directory.
struct Options {
  fs::path root;
  long files = 100000;
  double changedPercent = 1.0;
  int rounds = 3;
  bool keep = false;
  bool publishOnce = false;
};

/// Folders three levels deep, 50 files in each leaf folder.
constexpr int kFilesPerFolder = 50;
// Fan-out of the second and third level. The first level has no limit and grows with the file
// count: 100,000 files fill 2,000 leaf folders, so d0 to d19.
constexpr int kBranches = 10;

// An option that needs a value but comes last falls through to the usage message. A count that is
// not a number becomes 0 and is turned down by the final check, without that message.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--root" && hasValue) {
      options.root = argv[++i];
    } else if (arg == "--files" && hasValue) {
      options.files = std::atol(argv[++i]);
    } else if (arg == "--changed-percent" && hasValue) {
      options.changedPercent = std::atof(argv[++i]);
    } else if (arg == "--rounds" && hasValue) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--publish-once") {
      options.publishOnce = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--root DIR] [--files N] [--changed-percent P] [--rounds R] [--keep] "
                   "[--publish-once]\n",
                   argv[0]);
      return false;
    }
  }
  if (options.root.empty()) {
    // The process id keeps two runs at the same time out of each other's tree.
    options.root = fs::temp_directory_path() / ("dc-bench-" + std::to_string(::getpid()));
  }
  return options.files > 0 && options.rounds > 0;
}

bool WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

/// The relative path of file number `n` of the tree: d<i>/e<j>/f<k>/file<n>.txt.
fs::path FileOf(long n) {
  // File 12345 lies in leaf folder 246, which gives d2/e4/f6/file12345.txt: 246 / 100, 24 % 10 and
  // 246 % 10.
  const long folder = n / kFilesPerFolder;
  char path[96];
  std::snprintf(path, sizeof path, "d%ld/e%ld/f%ld/file%ld.txt", folder / (kBranches * kBranches),
                folder / kBranches % kBranches, folder % kBranches, n);
  return fs::path(path);
}

// The version is the only part that differs between rewrites of a file. From version 1 to 9 the
// length stays the same, so a changed file cannot be told by its size, only by its write time or
// content.
std::string ContentOf(long n, int version) {
  return "file " + std::to_string(n) + " version " + std::to_string(version) +
         " of the benchmark tree, a small text of some sixty bytes\n";
}

bool GenerateProject(const Options& options, const fs::path& project) {
  std::error_code error;
  fs::create_directories(project / "tree", error);
  if (error) return false;
  bool ok = WriteText(project / "Bench.proj", "bench project\n") &&
            WriteText(project / "bench.deploy",
                      "<Deploy><Platform name=\"bench\">"
                      "<Target name=\"tree\" deploy=\"all\" include=\"tree\"/>"
                      "</Platform></Deploy>\n") &&
            WriteText(project / "tree" / "top.txt", "top\n");
  for (long n = 0; ok && n < options.files; ++n) {
    const fs::path file = project / "tree" / FileOf(n);
    // Files are numbered folder by folder, so a new folder is due only at every 50th file. If it
    // cannot be made, the write below fails and ends the loop.
    if (n % kFilesPerFolder == 0) fs::create_directories(file.parent_path(), error);
    ok = WriteText(file, ContentOf(n, 1));
  }
  return ok;
}

/// Rewrites every k-th file with new content and a later write time.
long ChangeFiles(const Options& options, const fs::path& project, int version) {
  // At 1 percent the step is 100, so 1,000 of 100,000 files change; 3 percent gives 33, as the
  // fraction is cut off. Above 100 percent the step stays 1, since 0 would never end the loop.
  const long step = std::max(1L, static_cast<long>(100.0 / options.changedPercent));
  // Ten seconds ahead, so that the files differ clearly in time from what was published moments
  // ago, even where time stamps are coarse.
  const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(10);
  long changed = 0;
  for (long n = 0; n < options.files; n += step) {
    const fs::path file = project / "tree" / FileOf(n);
    if (!WriteText(file, ContentOf(n, version))) return -1;
    std::error_code error;
    fs::last_write_time(file, later, error);
    ++changed;
  }
  return changed;
}

// Stands in for a real printer: the publish still produces its lines, but no terminal output slows
// it down. `self` is the context pointer handed over in DeployerHostPrinter.
struct LineCounter {
  long lines = 0;
  static void DEPLOYER_CALL Count(void* self, const char*) {
    ++static_cast<LineCounter*>(self)->lines;
  }
};

// The pointer handed out stays valid only while this object lives and baseDir is unchanged, so it
// has to outlast the run. The target name is ignored, which suits a project with a single target.
struct Host {
  std::string baseDir;
  static const char* DEPLOYER_CALL BaseDir(void* self, const char*) {
    return static_cast<Host*>(self)->baseDir.c_str();
  }
};

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times only the call of run; registering the printer and building the paths stay outside. Success
// is a return value of exactly 1.
double PublishOurs(const fs::path& project, long& printedLines, bool& ok) {
  LineCounter counter;
  const DeployerHostPrinter printer{&counter, &LineCounter::Count, &LineCounter::Count,
                                    &LineCounter::Count};
  Host host{(project / "tree").string() + "/"};
  const DeployerProjectModel model{&host, &Host::BaseDir, nullptr, nullptr};
  const std::string dir = project.string() + "/";
  SETDEPLOYERPRINTER(&printer);
  const double seconds = Seconds(
      [&] { ok = DEPLOYER()->run(dir.c_str(), "Bench.proj", &model, nullptr, nullptr) == 1; });
  // The printer was registered by pointer and lives on this stack frame, as does its counter, so
  // it has to be unregistered before returning.
  SETDEPLOYERPRINTER(nullptr);
  printedLines = counter.lines;
  return seconds;
}

// The slash after the source makes rsync copy the content of the tree, not the folder itself, so
// both sides end up with the same layout. The time includes starting the shell and rsync; a
// missing rsync counts as a failure.
double PublishRsync(const fs::path& project, const fs::path& destination, bool& ok) {
  const std::string command = "rsync -a --delete '" + (project / "tree").string() + "/' '" +
                              (destination / "tree").string() + "/'";
  return Seconds([&] { ok = std::system(command.c_str()) == 0; });
}

long CountFiles(const fs::path& folder) {
  long count = 0;
  std::error_code error;
  // A missing folder sets the error and yields 0; an error on the way ends the count early, which
  // then shows as a mismatch in main.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) ++count;
  }
  return count;
}

struct Timing {
  double ours = 0;
  double rsync = 0;
};

void PrintTiming(const std::string& scenario, const Timing& timing, const char* note) {
  // A ratio below 1 means the publish was faster than rsync; 0.00 is printed when there is no
  // rsync time to divide by.
  std::printf("%-26s ours %8.3f s  rsync %8.3f s  ours/rsync %6.2f  %s\n", scenario.c_str(),
              timing.ours, timing.rsync, timing.rsync > 0 ? timing.ours / timing.rsync : 0.0, note);
  std::fflush(stdout);
}

// Runs both sides even if the first fails, so that each failure is reported. The timing is stored
// either way, but main prints medians only when everything succeeded.
bool Compare(const std::string& scenario, const fs::path& project, const fs::path& rsyncDestination,
             std::vector<Timing>& timings) {
  long lines = 0;
  bool oursOk = false;
  bool rsyncOk = false;
  Timing timing;
  // Each run starts with nothing left to write back (the generated or changed
  // tree, the other's copies), so neither pays for the other's writes.
  ::sync();
  timing.ours = PublishOurs(project, lines, oursOk);
  ::sync();
  timing.rsync = PublishRsync(project, rsyncDestination, rsyncOk);
  char printed[48];
  std::snprintf(printed, sizeof printed, "(%ld lines printed)", lines);
  PrintTiming(scenario, timing, printed);
  timings.push_back(timing);
  if (!oursOk) std::fprintf(stderr, "%s: the publish failed\n", scenario.c_str());
  if (!rsyncOk) std::fprintf(stderr, "%s: rsync failed\n", scenario.c_str());
  return oursOk && rsyncOk;
}

// Takes a copy because it sorts. Needs at least one value, which holds as rounds is above 0: of
// 3.1, 2.0 and 2.4 it yields 2.4, of four values the mean of the middle two.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintMedian(const std::string& scenario, const std::vector<Timing>& timings) {
  std::vector<double> ours;
  std::vector<double> rsync;
  for (const Timing& timing : timings) {
    ours.push_back(timing.ours);
    rsync.push_back(timing.rsync);
  }
  char note[32];
  std::snprintf(note, sizeof note, "(median of %zu)", timings.size());
  // Each side has its own median, possibly from different rounds, so the ratio printed is that of
  // the medians, not the median of the ratios.
  PrintTiming(scenario, Timing{Median(ours), Median(rsync)}, note);
}

/// Removes both destinations, so that the next publish is a first one again.
void RemoveDestinations(const fs::path& project, const fs::path& rsyncDestination) {
  std::error_code error;
  fs::remove_all(project / ".deploy", error);
  // The parent folder stays, because rsync creates the last folder of its destination path but not
  // the ones above it.
  fs::remove_all(rsyncDestination / "tree", error);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  const fs::path project = options.root / "project";
  const fs::path rsyncDestination = options.root / "rsync";
  std::error_code error;
  // Returns before anything is generated or removed, so the kept tree can be published again and
  // again.
  if (options.publishOnce) {
    long lines = 0;
    bool ok = false;
    const double seconds = PublishOurs(project, lines, ok);
    std::printf("publish of %s: %.3f s, %ld lines printed\n", project.c_str(), seconds, lines);
    return ok ? 0 : 1;
  }
  fs::create_directories(rsyncDestination, error);
  std::printf("tree of %ld files in %s\n", options.files, project.c_str());
  if (!GenerateProject(options, project)) {
    std::fprintf(stderr, "could not generate the tree\n");
    return 1;
  }
  std::vector<Timing> first;
  std::vector<Timing> unchanged;
  std::vector<Timing> changed;
  std::string changedLabel = "files changed";
  bool ok = true;
  for (int round = 1; ok && round <= options.rounds; ++round) {
    const std::string suffix = " #" + std::to_string(round);
    if (round > 1) RemoveDestinations(project, rsyncDestination);
    // The order matters: the second scenario needs the copies made by the first, and the third
    // needs destinations that match the tree before the change. The tree itself is not generated
    // anew between rounds.
    ok = Compare("first publish" + suffix, project, rsyncDestination, first);
    ok = ok && Compare("nothing changed" + suffix, project, rsyncDestination, unchanged);
    // Generated files have version 1, so round 1 writes version 2, and no round repeats the
    // content of an earlier one.
    const long count = ChangeFiles(options, project, round + 1);
    changedLabel = std::to_string(count) + " files changed";
    ok = ok && count > 0 && Compare(changedLabel + suffix, project, rsyncDestination, changed);
  }
  if (ok) {
    PrintMedian("first publish", first);
    PrintMedian("nothing changed", unchanged);
    PrintMedian(changedLabel, changed);
  }

  // Below .deploy the last two folders carry the platform and target names from bench.deploy, so
  // renaming either there has to be followed here.
  const long published = CountFiles(project / ".deploy" / "default" / "bench" / "tree");
  const long mirrored = CountFiles(rsyncDestination / "tree");
  std::printf("files in the destination: ours %ld, rsync %ld\n", published, mirrored);
  ok = ok && published == mirrored && published == options.files + 1;
  // Removes the whole root, also one named with --root, so the counting has to come first.
  if (!options.keep) fs::remove_all(options.root, error);
  return ok ? 0 : 1;
}
