// The path functions, on texts of every length and content: the shell path
// functions with buffers of exactly their documented size (so that a write
// past one is caught), and the path operations built on them. Beyond memory
// safety, each result is the part of its input it claims to be.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "platform/shell_path.h"
#include "util/path_operations.h"

namespace {

using deploycore::fuzz::Require;
namespace shell = platform::shell;

/// A buffer of exactly the size the shell functions may fill, holding `text`
/// (cut to fit).
std::unique_ptr<char[]> Buffer(const std::string& text = "") {
  auto buffer = std::make_unique<char[]>(shell::kMaxPath);
  const std::size_t length = std::min(text.size(), std::size_t(shell::kMaxPath - 1));
  std::memcpy(buffer.get(), text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

/// The text in a buffer, which must end within it.
std::string Text(const char* buffer) {
  const void* end = std::memchr(buffer, '\0', shell::kMaxPath);
  Require(end != nullptr, "a shell function leaves its buffer terminated");
  return std::string(buffer, static_cast<const char*>(end));
}

bool IsPrefix(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
}
bool IsSuffix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() &&
         whole.compare(whole.size() - part.size(), part.size(), part) == 0;
}

void CheckShellFunctions(const std::string& first, const std::string& second, std::uint32_t attr1,
                         std::uint32_t attr2) {
  const std::string cut = Text(Buffer(first).get());  // what fits in a buffer
  {
    auto path = Buffer(first);
    shell::StripToRoot(path.get());
    Require(IsPrefix(Text(path.get()), cut), "StripToRoot keeps a beginning", cut);
  }
  {
    auto path = Buffer(first);
    shell::StripPath(path.get());
    Require(IsSuffix(Text(path.get()), cut), "StripPath keeps an end", cut);
  }
  {
    auto path = Buffer(first);
    const char* extension = shell::FindExtension(path.get());
    Require(extension >= path.get() && extension <= path.get() + cut.size(),
            "FindExtension points into its path", cut);
  }
  {
    auto path = Buffer(first);
    shell::RemoveExtension(path.get());
    Require(IsPrefix(Text(path.get()), cut), "RemoveExtension keeps a beginning", cut);
  }
  auto out = Buffer();
  shell::RelativePathTo(out.get(), Buffer(first).get(), attr1, Buffer(second).get(), attr2);
  Text(out.get());
  out = Buffer();
  shell::Canonicalize(out.get(), Buffer(first).get());
  Text(out.get());
  out = Buffer();
  shell::Combine(out.get(), Buffer(first).get(), Buffer(second).get());
  Text(out.get());
  {
    auto path = Buffer(first);
    shell::RenameExtension(path.get(), Buffer(second).get());
    Text(path.get());
    path = Buffer(first);
    shell::AddExtension(path.get(), Buffer(second).get());
    Text(path.get());
    path = Buffer(first);
    shell::Append(path.get(), Buffer(second).get());
    Text(path.get());
  }
}

void CheckPathOperations(const std::string& first, const std::string& second, bool dir1,
                         bool dir2) {
  using namespace deploycore;
  Require(IsPrefix(RemoveFileName(first), first), "RemoveFileName keeps a beginning", first);
  Require(IsSuffix(PathStripLeadingDot(first), first), "PathStripLeadingDot keeps an end", first);
  Require(IsSuffix(PathExtension(first), first), "PathExtension is an end", first);
  PathStripFile(first);
  PathStripToRoot(first);
  PathStripPath(first);
  PathRelativePathTo(first, dir1, second, dir2);
  PathCanonicalize(first);
  PathCombine(first, second);
  PathRenameExtension(first, second);
  PathAppend(first, second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One byte of attribute bits, then two paths parted by a line break.
  if (size == 0) return 0;
  const std::uint32_t attr1 = (data[0] & 1) ? shell::kAttributeDirectory : shell::kAttributeNormal;
  const std::uint32_t attr2 = (data[0] & 2) ? shell::kAttributeDirectory : shell::kAttributeNormal;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find('\n');
  const std::string first = rest.substr(0, split);
  const std::string second = split == std::string::npos ? "" : rest.substr(split + 1);
  CheckShellFunctions(first, second, attr1, attr2);
  CheckPathOperations(first, second, attr1 == shell::kAttributeDirectory,
                      attr2 == shell::kAttributeDirectory);
  return 0;
}
