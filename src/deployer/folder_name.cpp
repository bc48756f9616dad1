/*
 * Tests the whole name, then its last character, then each character; the order matters because
 * name.back() needs a name that isn't empty.
 */
#include "deployer/folder_name.h"

#include "util/text.h"

namespace deploycore {

namespace {

bool IsForbiddenCharacter(char c) {
  // Unsigned, or bytes from 128 up could turn negative and count as below 32.
  const auto code = static_cast<unsigned char>(c);
  if (code < 32) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '<':
    case '>':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsUsableFolderName(std::string_view name) {
  if (IsEmptyValue(name) || name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    if (IsForbiddenCharacter(c)) return false;
  }
  return true;
}

}  // namespace deploycore
