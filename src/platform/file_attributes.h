#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What a file-system entry is, as a listing or a look-up of one path tells
/// it: a set of attributes, empty when nothing exists there. Each attribute
/// has a letter, and an entry's attribute letters are its attributes in the
/// order below ("D" a plain folder, "DR" a read-only one, "RA" a read-only
/// file, "DL" a link to a folder): the form in which they are shown.
class FileAttributes {
 public:
  enum Flag : std::uint8_t {
    Folder = 1 << 0,    ///< D  a folder, or a link that leads to one
    ReadOnly = 1 << 1,  ///< R  may not be written
    Hidden = 1 << 2,    ///< H  hidden (Windows)
    System = 1 << 3,    ///< S  a system file (Windows)
    Archive = 1 << 4,   ///< A  a file: to be archived (Windows), anything not a folder (POSIX)
    Link = 1 << 5,      ///< L  a link, a junction or another reparse point
    Normal = 1 << 6,    ///< N  an existing file with none of the attributes above (Windows)
  };

  constexpr FileAttributes() = default;
  /// A set of one, so that a flag stands wherever a set does.
  constexpr FileAttributes(Flag flag) : _Bits(flag) {}

  /// The attributes whose letters `letters` holds, in any order; a letter
  /// that names none is not kept.
  static FileAttributes FromLetters(std::string_view letters) {
    FileAttributes attributes;
    for (const char letter : letters) {
      for (unsigned at = 0; at < kLetters.size(); ++at) {
        if (kLetters[at] == letter) attributes._Bits |= static_cast<std::uint8_t>(1u << at);
      }
    }
    return attributes;
  }
  /// The attribute letters, in their order; "" when nothing exists.
  std::string letters() const {
    std::string text;
    for (unsigned at = 0; at < kLetters.size(); ++at) {
      if (_Bits & (1u << at)) text += kLetters[at];
    }
    return text;
  }

  /// True when something exists at the path.
  constexpr bool exists() const { return _Bits != 0; }
  constexpr bool has(Flag flag) const { return (_Bits & flag) != 0; }
  /// A folder, with other attributes or none (the letters begin with "D").
  constexpr bool isFolder() const { return has(Folder); }
  /// A folder and nothing else (the letters are exactly "D"): no link, not
  /// read-only, not hidden.
  constexpr bool isPlainFolder() const { return _Bits == Folder; }
  constexpr bool isLink() const { return has(Link); }

  constexpr FileAttributes operator|(FileAttributes other) const {
    FileAttributes both;
    both._Bits = static_cast<std::uint8_t>(_Bits | other._Bits);
    return both;
  }
  FileAttributes& operator|=(FileAttributes other) { return *this = *this | other; }
  constexpr bool operator==(const FileAttributes&) const = default;

 private:
  static constexpr std::string_view kLetters = "DRHSALN";
  std::uint8_t _Bits = 0;
};

}  // namespace platform
