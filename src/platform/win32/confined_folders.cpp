#include "platform/win32/confined_folders.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/confined_roots.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

/// `path` with `/` read as `\`, doubled separators and "." steps dropped and
/// ".." steps taken back, as text: which confined folder a path lies in is
/// read from its steps. The root (C:\, \\server, \) stays as it is.
std::string Normal(std::string_view path) {
  std::size_t root = 0;
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) {
    root = 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    root = 2;
  } else if (!path.empty() && IsSeparator(path[0])) {
    root = 1;
  }
  std::string normal(path.substr(0, root));
  for (char& c : normal) {
    if (c == '/') c = '\\';
  }
  const std::size_t base = normal.size();
  std::size_t at = root;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view step = path.substr(at, end - at);
    at = end + 1;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      const std::size_t split = normal.rfind('\\');
      normal.resize(split == std::string::npos || split < base ? base : split);
      continue;
    }
    if (normal.size() > base) normal += '\\';
    normal += step;
  }
  return normal;
}

/// A confined folder: its path as confined, and a handle of what it was then.
struct Root {
  std::string path;  ///< Normal
  HANDLE handle;
  BY_HANDLE_FILE_INFORMATION identity;
  /// Its name was a link, which another program may change while the folder
  /// it led to is held.
  bool linked;
  Root(std::string normal, HANDLE opened, const BY_HANDLE_FILE_INFORMATION& info, bool link)
      : path(std::move(normal)), handle(opened), identity(info), linked(link) {}
  ~Root() { ::CloseHandle(handle); }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
};

using Registry = ConfinedRoots<Root>;
using Roots = Registry::Roots;

/// Folders a thread checked, from a confined folder down, with their
/// handles: the files of one folder come one after the other, and a walk goes
/// one step deeper or back at a time.
struct Chain {
  const Root* root = nullptr;
  std::vector<std::string> steps;
  std::vector<HANDLE> handles;
  std::uint64_t used = 0;

  Chain() = default;
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() { keep(0); }

  /// Lets go of the handles past the first `count`.
  void keep(std::size_t count) {
    while (handles.size() > count) {
      if (handles.back() != INVALID_HANDLE_VALUE) ::CloseHandle(handles.back());
      handles.pop_back();
    }
    steps.resize(handles.size());
  }
  void drop() {
    keep(0);
    root = nullptr;
  }
  /// How many of `wanted` lead as this chain does.
  std::size_t common(const Root* other, const std::vector<std::string_view>& wanted) const {
    if (other != root) return 0;
    std::size_t same = 0;
    while (same < wanted.size() && same < steps.size() && SameFolded(wanted[same], steps[same])) {
      ++same;
    }
    return same;
  }
};

/// What a thread knows of the confined folders: two chains, as a copy reads
/// in one folder and writes in another.
struct ThreadView {
  std::uint64_t generation = 0;
  std::shared_ptr<const Roots> roots;
  std::array<Chain, 2> chains;
  std::uint64_t clock = 0;

  void drop() {
    for (Chain& chain : chains) chain.drop();
  }

  void refresh() {
    Registry::instance().refresh(roots, generation, [this] { drop(); });
  }

  /// The innermost confined folder that `normal` lies below; nullptr for none.
  const Root* rootOf(std::string_view normal) const {
    const Root* best = nullptr;
    if (!roots) return best;
    for (const auto& candidate : *roots) {
      const std::string& prefix = candidate->path;
      if (normal.size() > prefix.size() + 1 && normal[prefix.size()] == '\\' &&
          SameFolded(normal.substr(0, prefix.size()), prefix) &&
          (best == nullptr || prefix.size() > best->path.size())) {
        best = candidate.get();
      }
    }
    return best;
  }

  /// The chain that leads furthest along `wanted`, else the one used least
  /// lately; `same` tells how far it leads.
  Chain& chainFor(const Root* root, const std::vector<std::string_view>& wanted,
                  std::size_t& same) {
    Chain* best = nullptr;
    same = 0;
    for (Chain& chain : chains) {
      const std::size_t along = chain.common(root, wanted);
      if (chain.root == root && (best == nullptr || along > same)) {
        best = &chain;
        same = along;
      }
    }
    if (best == nullptr) {
      best = &chains[0];
      for (Chain& chain : chains) {
        if (chain.used < best->used) best = &chain;
      }
      best->drop();
    }
    best->used = ++clock;
    return *best;
  }
};

/// Ends a thread's view when the thread ends. A fiber-local slot, not a
/// thread_local object: the runtime's destructors of those may run after the
/// thread's storage is gone.
VOID WINAPI EndView(PVOID view) { delete static_cast<ThreadView*>(view); }

/// The slot, freed when the library is unloaded: freeing it ends the views
/// of the threads that still have one, before the code of EndView goes.
struct ViewSlot {
  DWORD index = ::FlsAlloc(EndView);
  ViewSlot() = default;
  ViewSlot(const ViewSlot&) = delete;
  ViewSlot& operator=(const ViewSlot&) = delete;
  ~ViewSlot() {
    if (index != FLS_OUT_OF_INDEXES) ::FlsFree(index);
  }
};

DWORD TheViewSlot() {
  static ViewSlot slot;
  return slot.index;
}

ThreadView& View() {
  const DWORD slot = TheViewSlot();
  void* view = slot == FLS_OUT_OF_INDEXES ? nullptr : ::FlsGetValue(slot);
  if (view == nullptr) {
    view = new ThreadView;
    if (slot == FLS_OUT_OF_INDEXES || !::FlsSetValue(slot, view)) {
      // Without a slot each call has a view of its own; the one before goes.
      thread_local ThreadView* spare = nullptr;
      delete spare;
      spare = static_cast<ThreadView*>(view);
    }
  }
  return *static_cast<ThreadView*>(view);
}

void ForgetOnThisThread() {
  ThreadView& view = View();
  view.drop();
  view.roots.reset();
  view.generation = 0;
}

/// Takes its folder out of the registry when the last holder lets it go; the
/// thread that lets it go holds none of its folders open after (a host stays
/// loaded between runs, and a disk with open folders cannot be ejected).
using Token = ConfinedToken<Root, ForgetOnThisThread>;

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

/// 0 when `flags` are those of a plain folder; otherwise the error code.
DWORD FolderError(DWORD flags) {
  if (flags & FILE_ATTRIBUTE_REPARSE_POINT) return LinkOnTheWayError();
  if (!(flags & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  return 0;
}

/// A missing folder on the way is a missing path, as Windows tells it.
DWORD OnTheWay(DWORD code) { return code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code; }

/// Opens the folder `path` as itself; 0 and the handle, or the error code.
/// Under Wine, where a handle neither holds the folder nor tells a link, the
/// folder is checked by its path's attributes alone, and the handle is
/// INVALID_HANDLE_VALUE: an open would cost a server call for nothing.
DWORD OpenStep(const std::string& path, HANDLE& handle) {
  const std::wstring native = LongPathOf(path);
  if (native.empty()) return ::GetLastError();
  if (HandlesFollowLinks()) {
    handle = INVALID_HANDLE_VALUE;
    const DWORD flags = ::GetFileAttributesW(native.c_str());
    return flags == INVALID_FILE_ATTRIBUTES ? OnTheWay(::GetLastError()) : FolderError(flags);
  }
  // No FILE_SHARE_DELETE: the folder cannot be renamed or removed while held.
  handle = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OnTheWay(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD error = ::GetFileInformationByHandle(handle, &info)
                          ? FolderError(info.dwFileAttributes)
                          : ::GetLastError();
  if (error != 0) ::CloseHandle(handle);
  return error;
}

/// 0 when the confined folder's path still leads to the folder it was.
DWORD CheckRoot(const Root& root) {
  const std::wstring native = LongPathOf(root.path);
  if (native.empty()) return ::GetLastError();
  const HANDLE handle = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OnTheWay(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = ::GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = read ? 0 : ::GetLastError();
  ::CloseHandle(handle);
  if (!read) return error;
  return SameFile(info, root.identity) ? 0 : LinkOnTheWayError();
}

/// 0 when the confined folder is still itself, as far as a call between two
/// checks by CheckRoot needs to know: where it is held and was reached by
/// no link, nothing to do; under Wine, where it is not held, its name must
/// still be no link; a link may have been changed, so there it is opened.
DWORD RecheckRoot(const Root& root) {
  if (root.linked) return CheckRoot(root);
  if (!HandlesFollowLinks()) return 0;
  const std::wstring native = LongPathOf(root.path);
  const DWORD flags =
      native.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(native.c_str());
  return flags == INVALID_FILE_ATTRIBUTES ? OnTheWay(::GetLastError()) : FolderError(flags);
}

/// The steps of `normal` below `root`, without its last one.
std::vector<std::string_view> FoldersBelow(std::string_view normal, const Root& root) {
  std::vector<std::string_view> steps;
  std::size_t at = root.path.size() + 1;
  for (;;) {
    const std::size_t end = normal.find('\\', at);
    if (end == std::string_view::npos) break;
    steps.push_back(normal.substr(at, end - at));
    at = end + 1;
  }
  return steps;
}

}  // namespace

std::uint32_t LinkOnTheWayError() { return ERROR_CANT_RESOLVE_FILENAME; }

bool HandlesFollowLinks() {
  static const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

namespace {

/// The name the system gives the folder a handle holds, as it found it when
/// the handle was opened (under Wine, the folder's real path then); empty
/// when it cannot tell. From NtQueryObject: Wine's GetFinalPathNameByHandleW
/// takes no path longer than MAX_PATH.
std::wstring FinalPathOf(HANDLE handle) {
  using Query = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (query == nullptr) return {};
  struct Name {
    USHORT length;
    USHORT room;
    PWSTR text;
  };
  constexpr int kObjectNameInformation = 1;
  // Grown to what the system asks for: a path's name has at most 32,767
  // characters.
  thread_local std::vector<ULONG> buffer(1024);
  for (;;) {
    ULONG needed = 0;
    const auto room = static_cast<ULONG>(buffer.size() * sizeof(ULONG));
    const LONG status = query(handle, kObjectNameInformation, buffer.data(), room, &needed);
    if (status >= 0) break;
    constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005L);
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004L);
    if ((status != kBufferOverflow && status != kLengthMismatch) || needed <= room ||
        needed > sizeof(Name) + 65536 * sizeof(wchar_t)) {
      return {};
    }
    buffer.resize(needed / sizeof(ULONG) + 1);
  }
  const auto* name = reinterpret_cast<const Name*>(buffer.data());
  return std::wstring(name->text, name->length / sizeof(wchar_t));
}

}  // namespace

std::uint32_t CheckHeldFolder(const std::string& folder, HANDLE handle) {
  ThreadView& view = View();
  view.refresh();
  const std::string normal = Normal(folder);
  // The confined folder itself counts as one below it here.
  const Root* root = view.rootOf(normal + "\\x");
  if (root == nullptr) return 0;
  // A folder whose name cannot be told is not taken for the one wanted.
  std::wstring expected = FinalPathOf(root->handle);
  if (expected.empty()) return LinkOnTheWayError();
  if (normal.size() > root->path.size()) {
    expected += WideOf(std::string_view(normal).substr(root->path.size()));
  }
  const std::wstring found = FinalPathOf(handle);
  if (found.empty()) return LinkOnTheWayError();
  // The names below the confined folder as the path spells them; the
  // system's lookup ignores their case.
  return ::CompareStringOrdinal(found.data(), static_cast<int>(found.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL
             ? 0
             : LinkOnTheWayError();
}

bool BelowConfinedFolder(const std::string& path) {
  ThreadView& view = View();
  view.refresh();
  return view.roots && !view.roots->empty() && view.rootOf(Normal(path)) != nullptr;
}

Confinement ConfineBelow(const std::string& folder) {
  std::string path = Normal(folder);
  const std::wstring native = LongPathOf(path);
  if (native.empty()) return {};
  // Taken as it is now, through the links of its own path, and held as the
  // folders below it are.
  const DWORD own = ::GetFileAttributesW(native.c_str());
  const bool linked = own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT);
  const HANDLE handle =
      ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    return {};
  }
  auto root = std::make_shared<const Root>(std::move(path), handle, info, linked);
  Registry::instance().change(root, nullptr);
  return std::make_shared<const Token>(std::move(root));
}

std::uint32_t CheckFoldersAbove(const std::string& path) {
  ThreadView& view = View();
  view.refresh();
  if (!view.roots || view.roots->empty()) return 0;
  std::string normal = Normal(path);
  // A path that ends with a separator names a folder to enter: a step too,
  // unless it is a confined folder itself (a base folder that is a link),
  // which is held as it was taken. The placeholder last step is never opened.
  if (!path.empty() && IsSeparator(path.back())) normal += "\\x";
  const Root* root = view.rootOf(normal);
  if (root == nullptr) return 0;
  const std::vector<std::string_view> steps = FoldersBelow(normal, *root);
  // Directly in the confined folder, which is held itself.
  if (steps.empty()) return RecheckRoot(*root);
  std::size_t same = 0;
  Chain& chain = view.chainFor(root, steps, same);
  chain.keep(same);
  if (chain.root != root || same == 0) {
    // Opening the first step again: the confined folder must still be itself.
    chain.root = nullptr;
    if (const DWORD error = CheckRoot(*root)) return error;
    chain.root = root;
  } else if (const DWORD error = RecheckRoot(*root)) {
    return error;
  }
  std::string folder = root->path;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    folder += '\\';
    folder += steps[i];
    if (i < same) {
      if (!HandlesFollowLinks()) continue;
      const std::wstring native = LongPathOf(folder);
      const DWORD flags =
          native.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(native.c_str());
      const DWORD error =
          flags == INVALID_FILE_ATTRIBUTES ? OnTheWay(::GetLastError()) : FolderError(flags);
      if (error != 0) {
        chain.keep(i);
        return error;
      }
      continue;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const DWORD error = OpenStep(folder, handle)) return error;
    chain.handles.push_back(handle);
    chain.steps.emplace_back(steps[i]);
  }
  return 0;
}

void LetGoOf(const std::string& folder) {
  ThreadView& view = View();
  if (!view.roots || view.roots->empty()) return;
  std::string normal = Normal(folder);
  const Root* root = view.rootOf(normal);
  if (root == nullptr) return;
  normal += '\\';  // the folder itself is a step
  const std::vector<std::string_view> steps = FoldersBelow(normal, *root);
  for (Chain& chain : view.chains) {
    if (chain.root == root && chain.common(root, steps) == steps.size()) {
      chain.keep(steps.size() - 1);
    }
  }
}

std::uint32_t RefuseLinkAt(const std::string& path) {
  ThreadView& view = View();
  view.refresh();
  if (!view.roots || view.roots->empty()) return 0;
  const std::string normal = Normal(path);
  if (view.rootOf(normal) == nullptr) return 0;
  const std::wstring native = LongPathOf(normal);
  if (native.empty()) return ::GetLastError();
  const DWORD flags = ::GetFileAttributesW(native.c_str());
  if (flags != INVALID_FILE_ATTRIBUTES && (flags & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return LinkOnTheWayError();
  }
  return 0;
}

}  // namespace platform::win32
