#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Whether names fold beyond A to Z: on Windows every letter folds as the
/// file system folds it (its ordinal case-insensitive comparison, which
/// takes each character's upper-case form); on POSIX only A to Z fold (see
/// ascii_case.h), and every other byte stays as it is.
#if defined(_WIN32)
inline constexpr bool kFoldsBeyondAscii = true;
#else
inline constexpr bool kFoldsBeyondAscii = false;
#endif

/// The text with its letter case folded: A to Z as a to z, and where
/// kFoldsBeyondAscii every other letter to its upper-case form, so that two
/// names that the file system takes for one fold to one text.
std::string FoldNameCase(std::string_view text);

}  // namespace platform
