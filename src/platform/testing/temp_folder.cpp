#include "platform/testing/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <system_error>

#include "platform/native_path.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"

#include <chrono>
#include <thread>
#endif

namespace platform::testing {

namespace fs = std::filesystem;

namespace {

fs::path NativeOf(std::string_view libraryPath) { return fs::path(ToNativePath(libraryPath)); }

std::string RandomSuffix() {
  static std::mt19937 generator{std::random_device{}()};
  char text[16];
  // Pads to eight hexadecimal digits, so 255 gives 000000ff; with the final zero that takes nine
  // of the sixteen characters.
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(generator()));
  return text;
}

/// Gives the owner write (and, for folders, list) permission everywhere below
/// `root`, so that removing the tree cannot stop at a read-only entry.
void MakeRemovable(const fs::path& root) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_symlink(error)) continue;
    const bool folder = it->is_directory(error);
    fs::permissions(it->path(), folder ? fs::perms::owner_all : fs::perms::owner_write,
                    fs::perm_options::add, error);
  }
}

#if defined(_WIN32)
/// Wine's own way from a Windows path to the POSIX one; nullptr outside Wine.
using UnixFileName = char*(__cdecl*)(const wchar_t*);

UnixFileName WineUnixFileName() {
  const FARPROC found =
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  UnixFileName function = nullptr;
  static_assert(sizeof function == sizeof found);
  std::memcpy(&function, &found, sizeof function);
  return function;
}

/// The POSIX path of `path` under Wine; empty outside it.
std::string UnixPathOf(const fs::path& path) {
  const UnixFileName convert = WineUnixFileName();
  if (convert == nullptr) return {};
  char* unix = convert(path.wstring().c_str());
  if (unix == nullptr) return {};
  std::string text(unix);
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return text;
}

/// Runs a POSIX program under Wine (which starts ELF programs it is handed)
/// and waits until `done` holds, for at most 10 s: the process handle Wine
/// gives for such a program does not tell its end.
bool RunPosix(std::wstring commandLine, const std::function<bool()>& done) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  for (int wait = 0; wait < 1000; ++wait) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::wstring Quoted(const std::string& text) { return L"\"" + fs::path(text).wstring() + L"\""; }
#endif

}  // namespace

TempFolder::TempFolder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) return;
  // Resolves links and dot steps in the base path, so that pathOf() gives real locations.
  base = fs::weakly_canonical(base, error);
  if (error) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("dc-" + RandomSuffix());
    // For a folder that already exists this returns false without an error, so another run's
    // folder is not adopted and the next suffix is tried.
    if (fs::create_directory(candidate, error) && !error) {
      _Path = FromNativePath(candidate.string());
      // pathOf() only joins texts and relies on this trailing backslash.
      if (_Path.back() != '\\') _Path += '\\';
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (!valid()) return;
  const fs::path root = NativeOf(_Path);
  std::error_code error;
#if defined(_WIN32)
  if (_Linked) {
    // Wine removes no POSIX link to a folder, and follows it when removing a tree.
    const std::string unix = UnixPathOf(root);
    if (!unix.empty() && RunPosix(L"/bin/rm -rf " + Quoted(unix), [&] {
          return ::GetFileAttributesW(root.wstring().c_str()) == INVALID_FILE_ATTRIBUTES;
        })) {
      return;
    }
  }
#endif
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  MakeRemovable(root);
  fs::remove_all(root, error);
}

std::string TempFolder::pathOf(std::string_view name) const { return _Path + std::string(name); }

bool TempFolder::writeFile(std::string_view name, std::string_view content) const {
  if (!valid()) return false;
  const fs::path file = NativeOf(pathOf(name));
  std::error_code error;
  // The error is not looked at, because a missing parent makes the opening below fail, and that is
  // reported.
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing writes out buffered bytes, so the state is checked only afterwards; a full disk may
  // show only here.
  out.close();
  return !out.fail();
}

bool TempFolder::makeFolder(std::string_view name) const {
  if (!valid()) return false;
  std::error_code error;
  fs::create_directories(NativeOf(pathOf(name)), error);
  // Asks for the folder itself, because create_directories() returns false when it already
  // existed, which counts as success here.
  return !error && fs::is_directory(NativeOf(pathOf(name)), error);
}

std::optional<std::string> TempFolder::readFile(std::string_view name) const {
  if (!valid()) return std::nullopt;
  std::ifstream in(NativeOf(pathOf(name)), std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // An empty file gives an empty string, which differs from the absent value of a failed read.
  return content;
}

bool TempFolder::exists(std::string_view name) const {
  std::error_code error;
  // Looks at the entry without following it, so a link whose target is gone still exists.
  return valid() && fs::exists(fs::symlink_status(NativeOf(pathOf(name)), error));
}

bool TempFolder::setWriteTime(std::string_view name, std::chrono::nanoseconds fromNow) const {
  if (!valid()) return false;
  std::error_code error;
  // A negative offset gives a time in the past; the cast drops what is finer than the file clock's
  // tick.
  const auto when = fs::file_time_type::clock::now() +
                    std::chrono::duration_cast<fs::file_time_type::duration>(fromNow);
  fs::last_write_time(NativeOf(pathOf(name)), when, error);
  return !error;
}

bool TempFolder::setWriteTimeAt(std::string_view name,
                                std::chrono::system_clock::time_point when) const {
  if (!valid()) return false;
  std::error_code error;
  // The file clock may count from another epoch than the system clock, so the time is converted.
  fs::last_write_time(NativeOf(pathOf(name)), std::chrono::file_clock::from_sys(when), error);
  return !error;
}

bool TempFolder::copyWriteTime(std::string_view model, std::string_view name) const {
  if (!valid()) return false;
  std::error_code error;
  const fs::file_time_type when = fs::last_write_time(NativeOf(pathOf(model)), error);
  if (error) return false;
  // Set on the model too: where times can be set only in whole seconds (the
  // MinGW runtime on Windows), both then hold the same, truncated time.
  fs::last_write_time(NativeOf(pathOf(model)), when, error);
  if (error) return false;
  fs::last_write_time(NativeOf(pathOf(name)), when, error);
  return !error;
}

bool TempFolder::setReadOnly(std::string_view name, bool readOnly) const {
  if (!valid()) return false;
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  // Taking write permission away affects everyone, but giving it back affects only the owner: mode
  // 0666 becomes 0444 and then 0644.
  fs::permissions(NativeOf(pathOf(name)), readOnly ? kWrite : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
  return !error;
}

bool TempFolder::makeSymlink(std::string_view name, std::string_view target) const {
#if defined(_WIN32)
  // Links need privileges on Windows; tests that need a link skip there.
  if (!valid() || WineUnixFileName() == nullptr) return false;
  const bool absolute =
      (!target.empty() && target[0] == '\\') || (target.size() >= 2 && target[1] == ':');
  const std::string to = absolute ? std::string(target) : pathOf(target);
  const fs::path at = NativeOf(pathOf(name));
  const std::string unixTarget = UnixPathOf(NativeOf(to));
  const std::string unixName = UnixPathOf(at);
  if (unixTarget.empty() || unixName.empty()) return false;
  // Wine shows no link that leads nowhere, and shows a link to a file as that
  // file (deleting it deletes the file): only links to folders are links there.
  const DWORD leadsTo = ::GetFileAttributesW(NativeOf(to).wstring().c_str());
  if (leadsTo == INVALID_FILE_ATTRIBUTES || !(leadsTo & FILE_ATTRIBUTE_DIRECTORY)) return false;
  _Linked = true;
  return RunPosix(L"/bin/ln -s " + Quoted(unixTarget) + L" " + Quoted(unixName), [&] {
    // Listed in its folder, as a link that leads nowhere has no attributes.
    std::error_code error;
    for (fs::directory_iterator it(at.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename() == at.filename()) return true;
    }
    return false;
  });
#else
  if (!valid()) return false;
  std::error_code error;
  const std::string to =
      !target.empty() && target[0] == '\\' ? std::string(target) : pathOf(target);
  fs::create_symlink(NativeOf(to), NativeOf(pathOf(name)), error);
  return !error;
#endif
}

std::vector<std::string> TempFolder::listTree() const {
  std::vector<std::string> names;
  if (!valid()) return names;
  const fs::path root = NativeOf(_Path);
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().lexically_relative(root).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    std::error_code kindError;
#if defined(_WIN32)
    // The runtime does not tell links from what they lead to on Windows.
    const DWORD flags = ::GetFileAttributesW(it->path().wstring().c_str());
    if (flags != INVALID_FILE_ATTRIBUTES && (flags & FILE_ATTRIBUTE_REPARSE_POINT)) {
      it.disable_recursion_pending();
      names.push_back(std::move(name));
      continue;
    }
#endif
    if (!it->is_symlink(kindError) && it->is_directory(kindError)) name += '\\';
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::testing
