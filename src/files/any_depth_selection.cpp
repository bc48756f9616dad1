#include "files/any_depth_selection.h"
#include "platform/cancellation.h"

#include <string_view>
#include <utility>
#include <vector>

#include "files/directory_selection.h"
#include "platform/wildcard_match.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';
constexpr std::string_view kAnyDepth = "**";
const std::string kFolderSelection = "D";
/// A listing costs much beside taking a block: few folders to a block, so
/// that a level of a few hundred folders is shared by every thread.
constexpr std::size_t kFoldersPerBlock = 4;

bool IsFile(const FileItem& entry) { return !entry.getAttributes().isFolder(); }

/// The steps of a path text; empty and "." steps name nothing and are left out.
std::vector<std::string> StepsOf(std::string_view path) {
  std::vector<std::string> steps;
  while (!path.empty()) {
    const std::size_t end = path.find(kSeparator);
    const std::string_view step = path.substr(0, end);
    if (!step.empty() && step != ".") steps.emplace_back(step);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return steps;
}

/// The steps of a pattern after the fixed part (the text before the first
/// step that holds a wildcard), each with the listing mask it picks names by.
class StepSequence {
 public:
  StepSequence(std::string_view steps, bool ignoreCase) : _Steps(StepsOf(steps)) {
    _Masks.reserve(_Steps.size());
    for (const std::string& step : _Steps) _Masks.emplace_back(step, ignoreCase);
  }

  std::size_t size() const { return _Steps.size(); }
  bool isAnyDepth(std::size_t i) const { return _Steps[i] == kAnyDepth; }
  bool names(std::size_t i, std::string_view name) const { return _Masks[i].matches(name); }
  bool namesOneName(std::size_t i) const { return _Masks[i].isOneName(); }

  /// Adds to `states` the states reached without a folder: `**` may stand for none.
  void close(std::vector<char>& states) const {
    for (std::size_t i = 0; i < _Steps.size(); ++i) {
      if (states[i] && isAnyDepth(i)) states[i + 1] = 1;
    }
  }

 private:
  std::vector<std::string> _Steps;
  std::vector<platform::ListingMask> _Masks;
};

/// A folder still to be listed, with the steps that may match inside it:
/// state i means that steps i and on remain; the last state, that the
/// pattern ends at the folder itself.
struct PendingFolder {
  std::string path;  ///< ends with `\`
  std::vector<char> states;
};

/// The states inside a subfolder `name` of a folder in `states`.
std::vector<char> StatesInside(const StepSequence& steps, const std::vector<char>& states,
                               std::string_view name) {
  const std::size_t last = steps.size() - 1;
  std::vector<char> inside(states.size(), 0);
  for (std::size_t i = 0; i <= last; ++i) {
    if (!states[i]) continue;
    if (steps.isAnyDepth(i)) {
      inside[i] = 1;
    } else if (steps.names(i, name) && (i < last || steps.namesOneName(i))) {
      // A last step names a folder by its name only: wildcards pick files.
      inside[i + 1] = 1;
    }
  }
  steps.close(inside);
  return inside;
}

/// True when a file of that name is named by a last step in `states`.
bool LastStepNames(const StepSequence& steps, const std::vector<char>& states,
                   std::string_view name) {
  const std::size_t last = steps.size() - 1;
  return states[last] && !steps.isAnyDepth(last) && steps.names(last, name);
}

bool HasAny(const std::vector<char>& states) {
  for (const char state : states) {
    if (state) return true;
  }
  return false;
}

/// Where the fixed part of a pattern ends: at the separator before the first
/// step that holds a wildcard (0 when that is the first step).
std::size_t FixedPartLength(const std::string& pattern) {
  const std::size_t wildcard = pattern.find_first_of("*?");
  const std::size_t separator = pattern.rfind(kSeparator, wildcard);
  return separator == std::string::npos ? 0 : separator;
}

/// What the listing of one pending folder gives: the entries the pattern
/// names, the subfolders to list next, and what could not be read.
struct LevelPart {
  FileItems found;
  std::vector<PendingFolder> below;
  CollectionGaps gaps;
};

LevelPart ListPendingFolder(platform::FileSystem& fileSystem, const StepSequence& steps,
                            const PendingFolder& folder, const std::string& baseDir,
                            const std::optional<std::string>& keptOut, WalkedFolders walked) {
  LevelPart part;
  // Where the pattern has ended, at this folder or above it, everything
  // below is taken, as a folder pattern takes it.
  const bool everything = folder.states.back() != 0;
  for (FileItemPtr& entry :
       SelectDirectory(fileSystem, folder.path, baseDir, kFolderSelection, &part.gaps, walked)) {
    if (!IsFile(*entry) && keptOut && LiesAtOrBelow(entry->getFQName(), *keptOut)) continue;
    if (IsWalkedFolder(entry->getAttributes(), walked)) {
      PendingFolder below{entry->getFQName(), folder.states};
      if (!everything) below.states = StatesInside(steps, folder.states, entry->Name());
      if (HasAny(below.states)) part.below.push_back(std::move(below));
    }
    if (everything || (IsFile(*entry) && LastStepNames(steps, folder.states, entry->Name()))) {
      part.found.push_back(std::move(entry));
    }
  }
  return part;
}

}  // namespace

bool HasAnyDepthStep(const std::string& pattern) {
  for (std::size_t at = pattern.find(kAnyDepth); at != std::string::npos;
       at = pattern.find(kAnyDepth, at + 1)) {
    const std::size_t end = at + kAnyDepth.size();
    if ((at == 0 || pattern[at - 1] == kSeparator) &&
        (end == pattern.size() || pattern[end] == kSeparator)) {
      return true;
    }
  }
  return false;
}

bool HasWildcardFolderStep(const std::string& pattern) {
  const std::size_t end = pattern.find_last_not_of(kSeparator);
  if (end == std::string::npos) return false;
  const std::size_t lastSeparator = pattern.rfind(kSeparator, end);
  if (lastSeparator == std::string::npos) return false;
  return pattern.find_first_of("*?") < lastSeparator;
}

bool SelectsStepByStep(const std::string& pattern) {
  return HasAnyDepthStep(pattern) || HasWildcardFolderStep(pattern);
}

FileItems SelectAtAnyDepth(platform::FileSystem& fileSystem, const std::string& pattern,
                           const std::string& baseDir, const std::optional<std::string>& keptOut,
                           CollectionGaps* gaps, WalkedFolders walked, ParallelSlices* executor) {
  const std::size_t fixedLength = FixedPartLength(pattern);
  const StepSequence steps(std::string_view(pattern).substr(fixedLength),
                           fileSystem.namesIgnoreCase());
  std::string start = fixedLength == 0 && pattern[0] != kSeparator
                          ? baseDir
                          : PathCombine(baseDir, pattern.substr(0, fixedLength + 1));
  if (start.empty() || steps.size() == 0) return {};
  if (start.back() != kSeparator) start += kSeparator;
  if (!fileSystem.attributes(start.substr(0, start.size() - 1)).isFolder()) return {};
  if (keptOut && LiesAtOrBelow(start, *keptOut)) return {};

  std::vector<char> initial(steps.size() + 1, 0);
  initial[0] = 1;
  steps.close(initial);
  std::vector<PendingFolder> level;
  level.push_back({std::move(start), std::move(initial)});
  FileItems result;
  // Breadth first, one level at a time: the folders of a level are listed on
  // the executor's threads, each into its own part, and joined in the order
  // one thread lists them, so that the entries, their order and the gaps do
  // not depend on the threads. An interrupt stops the walk between levels;
  // the run stops before it deletes anything on what it found.
  ParallelSlices* const threads = fileSystem.concurrentSafe() ? executor : nullptr;
  while (!level.empty() && !platform::CancelRequested()) {
    std::vector<LevelPart> parts(level.size());
    const auto listSome = [&](std::size_t first, std::size_t end) {
      // A matcher keeps its scratch room: each thread matches with its own.
      const StepSequence own = steps;
      for (std::size_t i = first; i < end; ++i) {
        parts[i] = ListPendingFolder(fileSystem, own, level[i], baseDir, keptOut, walked);
      }
    };
    RunSlices(threads, level.size(), listSome, kFoldersPerBlock);
    std::vector<PendingFolder> next;
    for (LevelPart& part : parts) {
      if (gaps != nullptr) {
        gaps->unreadFolders.insert(gaps->unreadFolders.end(),
                                   std::make_move_iterator(part.gaps.unreadFolders.begin()),
                                   std::make_move_iterator(part.gaps.unreadFolders.end()));
        gaps->unnamable.insert(gaps->unnamable.end(),
                               std::make_move_iterator(part.gaps.unnamable.begin()),
                               std::make_move_iterator(part.gaps.unnamable.end()));
      }
      result.insert(result.end(), std::make_move_iterator(part.found.begin()),
                    std::make_move_iterator(part.found.end()));
      next.insert(next.end(), std::make_move_iterator(part.below.begin()),
                  std::make_move_iterator(part.below.end()));
    }
    level = std::move(next);
  }
  return result;
}

}  // namespace deploycore
