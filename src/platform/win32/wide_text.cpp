/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way, one to measure and one to
 * fill. LongPathOf builds on WideOf, then resolves and prefixes the result; no state is kept
 * between calls.
 */
#include "platform/win32/wide_text.h"

#include "platform/win32/windows_api.h"

#include <climits>

namespace platform::win32 {

namespace {

/// The library keeps its texts in UTF-8.
constexpr UINT kLibraryCodePage = CP_UTF8;

bool StartsWith(std::wstring_view text, std::wstring_view start) {
  // substr clamps to the text's end, so a shorter text compares unequal.
  return text.substr(0, start.size()) == start;
}

}  // namespace

std::wstring WideOf(std::string_view text) {
  // The system call takes an int length and fails on 0.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(kLibraryCodePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(kLibraryCodePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string TextOf(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(kLibraryCodePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(kLibraryCodePage, 0, wide.data(), size, text.data(), length, nullptr,
                        nullptr);
  return text;
}

std::wstring LongPathOf(std::string_view path) {
  std::wstring wide = WideOf(path);
  if (StartsWith(wide, L"\\\\?\\")) return wide;  // already in that form
  // GetFullPathNameW takes and gives paths of any length; it resolves them
  // exactly as the system resolves a path without the prefix.
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    // On success the length excludes the terminator; otherwise it is the size needed, terminator
    // included. A 300-character result first gives 301, then 300 < 301 ends the loop.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  // Tested after the device forms, which also start with two backslashes: \\server\share becomes
  // \\?\UNC\server\share.
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace platform::win32
