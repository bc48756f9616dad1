// Times patterns over one generated tree: the whole tree (`.`), and patterns
// with `**` steps or wildcard folder steps, on a wide tree and on a deep one
// of the same size. Such a walk lists every folder once at most, so its time
// follows the number of entries, not the depth or the number of steps; the
// folders listed are counted to show it.
//
//   dc_pattern_bench [files]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/file_collector.h"
#include "platform/file_system.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::FileOperation;

/// `files` files, ten in each folder, one in ten a .po file. The wide tree
/// has three levels of ten folders; the deep one chains its folders 40 deep
/// (paths must stay short enough for the shell path functions).
void MakeTree(const platform::testing::TempFolder& folder, const std::string& root, int files,
              bool deep) {
  std::string chain;
  for (int i = 0; i < files / 10; ++i) {
    // Appended piece by piece: GCC 12 at -O3 takes a chain of + for an
    // overlapping copy (-Wrestrict).
    std::string path;
    if (deep) {
      if (i % 40 == 0) {
        chain.clear();
        chain.push_back('c');
        chain.append(std::to_string(i / 40));
      }
      chain.append("\\d");
      path = chain;
    } else {
      path.push_back('w');
      path.append(std::to_string(i / 100));
      path.append("\\x").append(std::to_string(i / 10 % 10));
      path.append("\\y").append(std::to_string(i % 10));
    }
    for (int f = 0; f < 10; ++f) {
      std::string name = root;
      name.append("\\").append(path).append("\\f").append(std::to_string(f));
      name.append(f == 0 ? ".po" : ".txt");
      folder.writeFile(name, "x");
    }
  }
}

void Time(const platform::testing::TempFolder& folder, const std::string& root,
          const std::string& pattern) {
  platform::testing::FaultInjectingFileSystem counting(platform::NativeFileSystem());
  std::string base = folder.pathOf(root);
  base.push_back('\\');
  deploycore::FileCollector collector(counting, base);
  const auto start = Clock::now();
  collector.addItem(pattern);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-5s %-22s %8zu entries %6zu folders listed %7.3f s\n", root.c_str(),
              pattern.c_str(), collector.getFiles().size(),
              counting.countOf(FileOperation::ListDirectory), seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 50000;
  platform::testing::TempFolder folder;
  MakeTree(folder, "wide", files, false);
  MakeTree(folder, "deep", files, true);
  for (const char* root : {"wide", "deep"}) {
    for (const char* pattern : {".", "**", "**\\*.po", "**\\**\\**\\*.po", "**\\d\\**\\f1.txt",
                                "*\\*\\*\\*.po", "*\\?\\**\\f1.txt", "*\\*\\**\\*\\f?.po"}) {
      Time(folder, root, pattern);
    }
  }
  return 0;
}
