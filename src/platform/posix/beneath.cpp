#include "platform/posix/beneath.h"
#include "platform/confined_roots.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::posix {

namespace {

/// A confined folder: its path as confined and its descriptor, opened then.
struct Root {
  std::string native;  ///< without trailing separators
  int fd = -1;
  Root(std::string path, int descriptor) : native(std::move(path)), fd(descriptor) {}
  ~Root() { ::close(fd); }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
};

using Registry = ConfinedRoots<Root>;
using Roots = Registry::Roots;

void ForgetOnThisThread();

/// Takes its folder out of the registry when the last holder lets it go. The
/// thread that lets it go (the one that ran the publish) keeps none of its
/// descriptors either: a host that stays loaded must not hold folders open
/// between runs (their disk could not be unmounted). The workers' threads end
/// with their phases, and their descriptors with them.
using Token = ConfinedToken<Root, ForgetOnThisThread>;

/// openat2 is there from Linux 5.6; older kernels (and some sandboxes) answer
/// ENOSYS or EPERM, and the folders are then opened one step at a time.
std::atomic<bool> g_Stepwise{false};

bool HasOpenat2() {
  if (g_Stepwise.load(std::memory_order_relaxed)) return false;
  static const bool has = [] {
    struct open_how how = {};
    how.flags = O_PATH | O_CLOEXEC;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd < 0) return false;
    ::close(static_cast<int>(fd));
    return true;
  }();
  return has;
}

int Openat2(int folder, const char* path, int flags, mode_t mode) {
  struct open_how how = {};
  how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, folder, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // A rename elsewhere on the file system during the lookup; try again.
    if ((errno != EAGAIN && errno != EINTR) || attempt >= 8) return -1;
  }
}

/// The folder `relative` below `root`, opened one step at a time, no step
/// followed if it is a link.
int OpenStepwise(int root, std::string_view relative) {
  int current = -1;
  std::size_t at = 0;
  while (at <= relative.size()) {
    std::size_t end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    const std::string step(relative.substr(at, end - at));
    at = end + 1;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (current >= 0) ::close(current);
      errno = EXDEV;  // as openat2 answers a step out of the folder
      return -1;
    }
    const int next = ::openat(current >= 0 ? current : root, step.c_str(),
                              O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    if (current >= 0) ::close(current);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    current = next;
  }
  if (current < 0) current = ::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return current;
}

int OpenFolderBelow(int root, const std::string& relative) {
  return HasOpenat2() ? Openat2(root, relative.c_str(), O_PATH | O_DIRECTORY, 0)
                      : OpenStepwise(root, relative);
}

/// True when a step of `native` is "." or ".." or empty (a doubled
/// separator).
bool HasDotSteps(std::string_view native) {
  for (std::size_t at = 0; at < native.size(); ++at) {
    if (native[at] != '/') continue;
    const std::string_view rest = native.substr(at + 1);
    if (rest.empty() || rest[0] == '/') return at + 1 < native.size();
    if (rest[0] == '.' && (rest.size() == 1 || rest[1] == '/')) return true;
    if (rest.size() >= 2 && rest[0] == '.' && rest[1] == '.' &&
        (rest.size() == 2 || rest[2] == '/'))
      return true;
  }
  return false;
}

/// `native` with its "." and ".." steps and doubled separators resolved as
/// text: which confined folder a path lies in is read from its steps, as the
/// lookup below that folder (which follows no link) takes them.
std::string LexicallyNormal(std::string_view native) {
  std::vector<std::string_view> steps;
  std::size_t at = 0;
  while (at <= native.size()) {
    std::size_t end = native.find('/', at);
    if (end == std::string_view::npos) end = native.size();
    const std::string_view step = native.substr(at, end - at);
    at = end + 1;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string normal;
  for (const std::string_view step : steps) {
    normal += '/';
    normal += step;
  }
  return normal.empty() ? std::string("/") : normal;
}

/// A folder a thread opened below a confined one, kept for its next calls:
/// the files of one folder come one after the other.
struct CachedFolder {
  const Root* root = nullptr;
  std::string relative;
  int fd = -1;
  std::uint64_t used = 0;
};

/// What a thread knows of the confined folders.
struct ThreadView {
  std::uint64_t generation = 0;
  std::shared_ptr<const Roots> roots;
  std::array<CachedFolder, 8> folders;
  std::uint64_t clock = 0;
  std::string normal;  ///< the last path read with its dot steps resolved

  ThreadView() = default;
  ThreadView(const ThreadView&) = delete;
  ThreadView& operator=(const ThreadView&) = delete;
  ~ThreadView() { drop(); }

  void drop() {
    for (CachedFolder& folder : folders) {
      if (folder.fd >= 0) ::close(folder.fd);
      folder = CachedFolder{};
    }
  }

  void refresh() {
    Registry::instance().refresh(roots, generation, [this] { drop(); });
  }

  /// The innermost confined folder that holds `native` below it, and the
  /// rest of the path after its separator; nullptr for none.
  const Root* rootOf(std::string_view given, std::string_view& relative) {
    const Root* best = nullptr;
    if (!roots || roots->empty()) return best;
    std::string_view native = given;
    normal.clear();
    if (HasDotSteps(given)) {
      normal = LexicallyNormal(given);
      native = normal;
    }
    for (const auto& root : *roots) {
      const std::string& prefix = root->native;
      if (native.size() > prefix.size() + 1 && native[prefix.size()] == '/' &&
          native.compare(0, prefix.size(), prefix) == 0 &&
          (best == nullptr || prefix.size() > best->native.size())) {
        best = root.get();
      }
    }
    if (best != nullptr) relative = native.substr(best->native.size() + 1);
    return best;
  }

  /// The confined folder that `given` names itself, if any.
  const Root* exactRoot(std::string_view given) {
    if (!roots || roots->empty()) return nullptr;
    const std::string native = HasDotSteps(given) ? LexicallyNormal(given) : std::string(given);
    for (const auto& root : *roots) {
      if (root->native == native) return root.get();
    }
    return nullptr;
  }

  int folder(const Root& root, std::string_view relative) {
    CachedFolder* oldest = &folders[0];
    for (CachedFolder& cached : folders) {
      if (cached.root == &root && cached.relative == relative) {
        cached.used = ++clock;
        return cached.fd;
      }
      if (cached.used < oldest->used) oldest = &cached;
    }
    std::string path(relative);
    const int fd = OpenFolderBelow(root.fd, path);
    if (fd < 0) return -1;
    if (oldest->fd >= 0) ::close(oldest->fd);
    *oldest = CachedFolder{&root, std::move(path), fd, ++clock};
    return fd;
  }
};

ThreadView& View() {
  thread_local ThreadView view;
  return view;
}

void ForgetOnThisThread() {
  ThreadView& view = View();
  view.drop();
  view.roots.reset();
  view.generation = 0;
}

}  // namespace

Confinement ConfineBelow(const std::string& native) {
  // Opened by the text it is matched by: its steps resolved as text.
  std::string path = LexicallyNormal(native);
  if (path.size() <= 1) return {};
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  auto root = std::make_shared<const Root>(std::move(path), fd);
  Registry::instance().change(root, nullptr);
  return std::make_shared<const Token>(std::move(root));
}

void LookUpStepwise(bool stepwise) {
  g_Stepwise = stepwise;
  FoldersChanged();
}

void FoldersChanged() { Registry::instance().bump(); }

Beneath::Beneath() { View().refresh(); }

bool Beneath::confined(const std::string& native) {
  std::string_view relative;
  return View().rootOf(native, relative) != nullptr;
}

bool Beneath::place(const std::string& native, Place& where) {
  ThreadView& view = View();
  std::string_view relative;
  const Root* root = view.rootOf(native, relative);
  if (root == nullptr) {
    where.folder = AT_FDCWD;
    where.name = native.c_str();
    return true;
  }
  // `relative` ends where `native` (or the thread's normal form of it) ends:
  // its steps are texts that end with a NUL.
  const std::size_t split = relative.rfind('/');
  if (split == std::string_view::npos) {
    where.folder = root->fd;
    where.name = relative.data();
  } else {
    const int folder = view.folder(*root, relative.substr(0, split));
    if (folder < 0) return false;
    where.folder = folder;
    where.name = relative.data() + split + 1;
  }
  if (!view.normal.empty() && relative.data() >= view.normal.data() &&
      relative.data() < view.normal.data() + view.normal.size()) {
    // The next place would overwrite the thread's normal form: keep a copy.
    const std::size_t at = static_cast<std::size_t>(where.name - view.normal.data());
    where.own = view.normal;
    where.name = where.own.c_str() + at;
  }
  if (std::string_view(where.name) == "..") {
    errno = EXDEV;
    return false;
  }
  return true;
}

int Beneath::open(const std::string& native, int flags, mode_t mode, bool followLast) {
  ThreadView& view = View();
  std::string_view relative;
  // A confined folder itself is the one it was taken as, even where its own
  // path leads through a link (a base folder that is a link): not looked up
  // again in the folder above it, which would refuse the link.
  if ((flags & O_DIRECTORY) != 0) {
    if (const Root* own = view.exactRoot(native)) {
      return ::openat(own->fd, ".", flags | O_CLOEXEC, mode);
    }
  }
  const Root* root = view.rootOf(native, relative);
  if (root == nullptr) return ::open(native.c_str(), flags | O_CLOEXEC, mode);
  if (HasOpenat2()) {
    const int fd = Openat2(root->fd, relative.data(), flags, mode);  // ends with a NUL, see place
    // A link at the last step, where it may be followed: open it from its folder.
    if (fd >= 0 || errno != ELOOP || !followLast) return fd;
  }
  Place where;
  if (!place(native, where)) return -1;
  const int fd =
      ::openat(where.folder, where.name, flags | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW), mode);
  if (fd < 0 && errno == ENOTDIR && !followLast) {
    // A link where a folder is wanted is a link, as openat2 says.
    struct stat own;
    if (::fstatat(where.folder, where.name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(own.st_mode)) {
      errno = ELOOP;
    } else {
      errno = ENOTDIR;
    }
  }
  return fd;
}

}  // namespace platform::posix
