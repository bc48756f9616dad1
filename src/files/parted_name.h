#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace deploycore {

/// A name read in place from the two texts it is made of, and a closing
/// backslash: the entries of one listing share the folder part of their
/// names, so each keeps only its own part. A view: the texts must outlive it.
class PartedName {
 public:
  PartedName() = default;
  explicit PartedName(std::string_view whole) : _Head(whole) {}
  PartedName(std::string_view head, std::string_view tail, bool closed)
      : _Head(head), _Tail(tail), _Closed(closed) {}
  PartedName(const PartedName&) = default;
  // Not to a temporary: an entry's name is set through the entry.
  PartedName& operator=(const PartedName&) & = default;

  std::size_t size() const { return _Head.size() + _Tail.size() + (_Closed ? 1 : 0); }
  bool empty() const { return size() == 0; }
  /// The character at `at` (below size()).
  char at(std::size_t at) const;

  std::string str() const;
  operator std::string() const { return str(); }
  /// The name as one view: without a copy when it is one text, else put
  /// together in `buffer`, which the view then reads.
  std::string_view joined(std::string& buffer) const;
  void appendTo(std::string& text) const;

  bool equals(std::string_view text) const;
  bool equalsIgnoreCase(std::string_view text) const;
  /// True when the name ends with `suffix`, letter case ignored.
  bool endsWithIgnoreCase(std::string_view suffix) const;
  bool operator==(std::string_view text) const { return equals(text); }
  bool operator==(const std::string& text) const { return equals(text); }
  bool operator==(const char* text) const { return equals(text); }
  bool operator==(const PartedName& other) const;

 private:
  std::string_view _Head;
  std::string_view _Tail;
  bool _Closed = false;
};

inline std::ostream& operator<<(std::ostream& out, const PartedName& name) {
  return out << name.str();
}

/// The hash of a name with letter case folded as file names compare (A to Z
/// only): equal to std::hash of ToLower(name), without making that copy.
std::size_t FoldedNameHash(std::string_view name);

}  // namespace deploycore
