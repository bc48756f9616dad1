#pragma once

#include <cstddef>
#include <string>

namespace deploycore::path_buffers {

/// Text buffers for the shell path functions, which write their results into
/// the caller's memory: a buffer is a path with a terminating zero, padded to
/// the 260 characters the functions may write.
constexpr std::size_t kBufferLength = 260;

/// The text followed by one zero character.
std::string TermZero(const std::string& text);
/// The text up to, not including, its first zero character.
std::string UnTermZero(const std::string& text);
/// The text unchanged when longer than `length`; otherwise followed by one
/// zero character and spaces up to `length` (at least one zero is added).
std::string AppendZero(const std::string& text, std::size_t length);
/// A buffer of `length` for `text`; empty when the text and its terminating
/// zero do not fit.
std::string FillZero(const std::string& text, std::size_t length);

}  // namespace deploycore::path_buffers
