#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace platform {
namespace {

/// Fresh anonymous pages, none of them touched yet.
class FreshPages {
 public:
  explicit FreshPages(std::size_t count)
      : _Size(count * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))),
        _Begin(::mmap(nullptr, _Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
  }
  ~FreshPages() {
    if (_Begin != MAP_FAILED) ::munmap(_Begin, _Size);
  }
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;

  bool made() const { return _Begin != MAP_FAILED; }
  char* begin() const { return static_cast<char*>(_Begin); }
  std::size_t size() const { return _Size; }
  /// Which of the pages have memory now.
  std::vector<bool> resident() const {
    std::vector<unsigned char> pages(_Size / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    std::vector<bool> found;
    if (::mincore(_Begin, _Size, pages.data()) != 0) return found;
    for (const unsigned char page : pages) found.push_back((page & 1) != 0);
    return found;
  }

 private:
  std::size_t _Size;
  void* _Begin;
};

TEST(PrepareMemory, GivesTheWholePagesOfTheRangeTheirMemoryAndNoOthers) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  {
    // A kernel before Linux 5.14 cannot: then the first write does it.
    FreshPages probe(1);
    ASSERT_TRUE(probe.made());
    if (::madvise(probe.begin(), probe.size(), MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
      GTEST_SKIP() << "the kernel cannot fault pages in ahead";
    }
  }
  FreshPages pages(8);
  ASSERT_TRUE(pages.made());
  ASSERT_EQ(pages.resident(), std::vector<bool>(8, false));
  // From inside page 1 to inside page 6: pages 2 to 5 lie wholly within.
  PrepareMemory(pages.begin() + page + 10, 5 * page);
  EXPECT_EQ(pages.resident(),
            (std::vector<bool>{false, false, true, true, true, true, false, false}));
}

}  // namespace
}  // namespace platform
