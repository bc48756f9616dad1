/*
 * Converts text between the host's code page and UTF-8, brings XML bytes to UTF-8, and folds names
 * so that spellings differing only in case compare equal. On Windows the conversions pass through
 * UTF-16, and ASCII text skips them because its bytes are the same on both sides. Where a
 * conversion cannot be measured, the input comes back unchanged instead of an error. On other
 * platforms texts pass through as they are and only ASCII letters are folded. The functions share
 * no mutable state, so they may be called in any order.
 */
#include "platform/host_text.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/name_case.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"

#include <climits>
#endif

namespace platform {

bool IsAscii(std::string_view text) {
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
  // ASCII. Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

namespace {

/// The value of the declaration's encoding, in lower case; absent without one.
std::optional<std::string> DeclaredEncoding(std::string_view bytes) {
  // The declaration counts only at the very first byte; leading white space means there is none.
  if (bytes.rfind("<?xml", 0) != 0) return std::nullopt;
  const std::size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  // Cutting at the declaration's end keeps the word "encoding" in the document's body from being
  // found.
  const std::string_view declaration = bytes.substr(0, end);
  const std::size_t name = declaration.find("encoding");
  if (name == std::string_view::npos) return std::nullopt;
  // The 8 skips the word "encoding" itself; white space may stand on both sides of the equals
  // sign, so encoding = 'Shift_JIS' gives shift_jis.
  std::size_t at = declaration.find_first_not_of(" \t\r\n", name + 8);
  if (at == std::string_view::npos || declaration[at] != '=') return std::nullopt;
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) {
    return std::nullopt;
  }
  // The value ends at the same kind of quote that opened it.
  const std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return ToLowerAscii(declaration.substr(at + 1, close - at - 1));
}

#if defined(_WIN32)

// Each half calls the system twice, first to measure and then to fill. Lengths are passed
// explicitly, so no terminating zero is counted or needed. The system takes int lengths and
// rejects zero, hence the check at the start.
std::string Converted(std::string_view text, UINT from, UINT to) {
  if (text.empty() || text.size() > INT_MAX) return std::string(text);
  const int size = static_cast<int>(text.size());
  const int wideLength = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  if (wideLength <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  ::MultiByteToWideChar(from, 0, text.data(), size, wide.data(), wideLength);
  const int length =
      ::WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string(text);
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(to, 0, wide.data(), wideLength, result.data(), length, nullptr, nullptr);
  return result;
}

bool IsValidUtf8(std::string_view text) {
  // Text too long to check counts as valid, so DecodedXmlText leaves it alone.
  if (text.empty() || text.size() > INT_MAX) return true;
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

/// The code page of an encoding's name; absent for one the system lacks.
std::optional<UINT> CodePageOf(const std::string& name) {
  struct Known {
    const char* name;
    UINT codePage;
  };
  static constexpr Known kKnown[] = {
      {"iso-8859-1", 28591}, {"latin1", 28591},      {"iso-8859-2", 28592}, {"iso-8859-5", 28595},
      {"iso-8859-7", 28597}, {"iso-8859-15", 28605}, {"us-ascii", 20127},   {"ascii", 20127},
      {"shift_jis", 932},    {"shift-jis", 932},     {"euc-jp", 20932},     {"gb2312", 936},
      {"gbk", 936},          {"big5", 950},          {"euc-kr", 949},       {"koi8-r", 20866},
      {"windows-874", 874},
  };
  for (const Known& known : kKnown) {
    // The comparison is exact and relies on DeclaredEncoding having lowered the name.
    if (name == known.name) return known.codePage;
  }
  // windows-1250 to windows-1258, and cp1252 and the like.
  for (const char* prefix : {"windows-", "cp"}) {
    const std::string start = prefix;
    if (name.rfind(start, 0) == 0 && name.size() > start.size()) {
      const std::string digits = name.substr(start.size());
      // Digits only, and at most five, keep stoul from throwing; windows-1252 gives 1252.
      if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 5) {
        const UINT codePage = static_cast<UINT>(std::stoul(digits));
        if (::IsValidCodePage(codePage)) return codePage;
      }
    }
  }
  return std::nullopt;
}

#endif

}  // namespace

#if defined(_WIN32)

std::string FromHostEncoding(std::string_view hostText) {
  if (IsAscii(hostText)) return std::string(hostText);
  return Converted(hostText, CP_ACP, CP_UTF8);
}

std::string ToHostEncoding(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return Converted(text, CP_UTF8, CP_ACP);
}

std::string DecodedXmlText(std::string bytes) {
  // UTF-16 with its byte order mark, or UTF-8 with its own: read as they are.
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff'))) {
    return bytes;
  }
  if (bytes.rfind("\xef\xbb\xbf", 0) == 0 || IsAscii(bytes)) return bytes;
  const std::optional<std::string> declared = DeclaredEncoding(bytes);
  if (declared && *declared != "utf-8" && *declared != "utf8") {
    if (const std::optional<UINT> codePage = CodePageOf(*declared)) {
      // The declaration is converted with the rest and still names the old encoding, although the
      // bytes are now UTF-8.
      return Converted(bytes, *codePage, CP_UTF8);
    }
    return bytes;
  }
  // Only undeclared text is checked; a document that declares UTF-8 is returned without a check.
  if (!declared && !IsValidUtf8(bytes)) return Converted(bytes, CP_ACP, CP_UTF8);
  return bytes;
}

std::string FoldNameCase(std::string_view text) {
  if (IsAscii(text) || text.size() > INT_MAX) return ToLowerAscii(text);
  const int size = static_cast<int>(text.size());
  // Bytes that are no UTF-8 stay as they are: no two of them become one.
  const int wideLength =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wideLength <= 0) return ToLowerAscii(text);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wideLength);
  // The invariant upper case, one character for one, as the file system's
  // own table folds names (never a language's rules).
  std::wstring upper(wide.size(), L'\0');
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), wideLength, upper.data(),
                      wideLength, nullptr, nullptr, 0) != wideLength) {
    // Without the mapping, the last step still folds the ASCII letters.
    upper = wide;
  }
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, upper.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string folded(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, upper.data(), wideLength, folded.data(), length, nullptr,
                        nullptr);
  // Lowering ASCII again makes this path agree with the ASCII shortcut: "Été" becomes "ÉTÉ" and
  // then "ÉtÉ". The result is for comparing, not for showing.
  return ToLowerAscii(folded);
}

#else

std::string FoldNameCase(std::string_view text) { return ToLowerAscii(text); }

std::string FromHostEncoding(std::string_view hostText) { return std::string(hostText); }

std::string ToHostEncoding(std::string_view text) { return std::string(text); }

std::string DecodedXmlText(std::string bytes) {
  // Naming the helper keeps compilers from warning that it is unused here.
  static_cast<void>(&DeclaredEncoding);
  return bytes;
}

#endif

}  // namespace platform
