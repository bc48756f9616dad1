#include "files/parted_name.h"

#include <algorithm>
#include <functional>

#include "platform/ascii_case.h"
#include "platform/host_text.h"
#include "platform/name_case.h"
#include "util/text.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';

/// Letter case folded into `buffer` (which must have room), as a view of it.
std::string_view FoldInto(std::string_view text, char* buffer) {
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = platform::ToLowerAscii(text[i]);
  return {buffer, text.size()};
}

}  // namespace

// There is no range check: whatever lies past head and tail reads as the backslash, so the index
// must be below `size()`.
char PartedName::at(std::size_t at) const {
  if (at < _Head.size()) return _Head[at];
  at -= _Head.size();
  return at < _Tail.size() ? _Tail[at] : kSeparator;
}

std::string PartedName::str() const {
  std::string text;
  text.reserve(size());
  appendTo(text);
  return text;
}

// A name that is all head is returned as it is and `buffer` keeps its old content, so callers must
// use the view, which otherwise lasts only until `buffer` changes.
std::string_view PartedName::joined(std::string& buffer) const {
  if (_Tail.empty() && !_Closed) return _Head;
  buffer.clear();
  appendTo(buffer);
  return buffer;
}

void PartedName::appendTo(std::string& text) const {
  text.append(_Head).append(_Tail);
  if (_Closed) text += kSeparator;
}

bool PartedName::equals(std::string_view text) const {
  if (text.size() != size()) return false;
  return text.substr(0, _Head.size()) == _Head &&
         text.substr(_Head.size(), _Tail.size()) == _Tail &&
         (!_Closed || text.back() == kSeparator);
}

bool PartedName::equalsIgnoreCase(std::string_view text) const {
  if (text.size() != size()) return false;
  return EqualsIgnoreCase(text.substr(0, _Head.size()), _Head) &&
         EqualsIgnoreCase(text.substr(_Head.size(), _Tail.size()), _Tail) &&
         (!_Closed || text.back() == kSeparator);
}

bool PartedName::endsWithIgnoreCase(std::string_view suffix) const {
  if (suffix.size() > size()) return false;
  const std::size_t from = size() - suffix.size();
  // Goes character by character because the suffix may reach across the parts. An empty suffix
  // matches.
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (platform::ToLowerAscii(at(from + i)) != platform::ToLowerAscii(suffix[i])) return false;
  }
  return true;
}

bool PartedName::operator==(const PartedName& other) const {
  if (other.size() != size()) return false;
  if (other._Tail.empty() && !other._Closed) return equals(other._Head);
  // Both in parts: compared part by part where the parts of either end.
  const std::string_view mine[] = {_Head, _Tail, _Closed ? "\\" : ""};
  const std::string_view theirs[] = {other._Head, other._Tail, other._Closed ? "\\" : ""};
  std::size_t i = 0;
  std::size_t j = 0;
  std::string_view a = mine[0];
  std::string_view b = theirs[0];
  // "ab" + "c" against "a" + "bc" compares "a", "b" and "c" in turn; then both sides run out
  // together and the names are equal.
  for (;;) {
    while (a.empty() && i < 2) a = mine[++i];
    while (b.empty() && j < 2) b = theirs[++j];
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    const std::size_t common = std::min(a.size(), b.size());
    if (a.substr(0, common) != b.substr(0, common)) return false;
    a.remove_prefix(common);
    b.remove_prefix(common);
  }
}

std::size_t FoldedNameHash(std::string_view name) {
  char buffer[512];
  if (name.size() > sizeof buffer || (platform::kFoldsBeyondAscii && !platform::IsAscii(name))) {
    return std::hash<std::string>{}(ToLower(name));
  }
  return std::hash<std::string_view>{}(FoldInto(name, buffer));
}

}  // namespace deploycore
