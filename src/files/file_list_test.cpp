/*
 * Checks a list that keeps entries in order, refuses a second one with the same fully qualified
 * name, and finds them by either name in any letter case. Tests fill a list through the
 * constructor, plain adds or adds with a ready hash, then compare 1-based positions, where 0 means
 * absent. The indexes catch up only when a look-up needs them, so several tests mix adds and
 * look-ups to show that no entry is missed. Look-ups from several threads need indexRelNames to
 * have run first. The hash function and the exact-spelling look-up are covered as well.
 */
#include "files/file_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/exact_rel_names.h"
#include "util/parallel_slices.h"
#include "util/text.h"

namespace deploycore {
namespace {

// Takes the two names separately, so a test can give a clashing file a relative name of its own
// and later see whether that entry was kept.
FileItemPtr Entry(const std::string& fqName, const std::string& relName) {
  auto entry = std::make_shared<FileItem>();
  entry->setFQName(fqName);
  entry->setRelName(relName);
  return entry;
}

// Reads through each pointer, so it must not be given a list with empty places.
std::vector<std::string> NamesOf(const FileList& list) {
  std::vector<std::string> names;
  for (const FileItemPtr& entry : list.getFiles()) names.push_back(entry->getFQName());
  return names;
}

TEST(FileList, AddRefusesAFileAlreadyPresentInAnyLetterCase) {
  const FileItemPtr first = Entry("C:\\proj\\Bin\\App.dll", ".\\Bin\\App.dll");
  FileList list;
  EXPECT_EQ(&list.add(first), &list);
  // Refused for its fully qualified name although its relative name is new. That ".\\other" is not
  // found below proves the entry was not kept.
  list.add(Entry("c:\\PROJ\\bin\\app.DLL", ".\\other"));
  list.add(Entry("C:\\proj\\bin\\app.pdb", ".\\bin\\app.pdb"));

  ASSERT_EQ(list.len(), 2);
  EXPECT_EQ(list.get(1), first);
  EXPECT_EQ(list.seekRelName(".\\other"), 0);
  // The probe has an empty relative name: only the fully qualified name decides.
  EXPECT_TRUE(list.find(*Entry("C:\\PROJ\\BIN\\APP.DLL", "")));
  EXPECT_TRUE(list.findFQName("c:\\proj\\bin\\app.pdb"));
}

// Apart from letter case, names must match character for character. Nothing is trimmed or
// resolved, so a trailing space, a missing final backslash or an inner ".\" makes a look-up miss.
TEST(FileList, LooksUpNamesIgnoringCaseOnly) {
  FileList list;
  list.add(Entry("C:\\proj\\bin\\a.dll", ".\\bin\\a.dll"));
  list.add(Entry("C:\\proj\\bin\\", ".\\bin\\"));
  const struct {
    std::string name;
    int relPosition;
    int fqPosition;
  } cases[] = {
      {".\\bin\\a.dll", 1, 0},
      {".\\BIN\\A.DLL", 1, 0},
      {"bin\\a.dll", 0, 0},
      {".\\bin\\a.dll ", 0, 0},
      {".\\bin", 0, 0},
      {".\\bin\\", 2, 0},
      {"C:\\PROJ\\BIN\\A.DLL", 0, 1},
      {"C:\\proj\\bin", 0, 0},
      {"C:\\proj\\bin\\", 0, 2},
      {"C:\\proj\\bin\\.\\a.dll", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.seekRelName(c.name), c.relPosition) << c.name;
    EXPECT_EQ(list.seekFQName(c.name), c.fqPosition) << c.name;
    EXPECT_EQ(list.getRelName(c.name), c.relPosition ? list.get(c.relPosition) : nullptr) << c.name;
    EXPECT_EQ(list.findFQName(c.name), c.fqPosition > 0) << c.name;
  }
}

TEST(FileList, TheFirstEntryOfARelativeNameWins) {
  const FileItemPtr fromProject = Entry("C:\\proj\\a.txt", ".\\a.txt");
  const FileItemPtr fromElsewhere = Entry("C:\\other\\A.TXT", ".\\A.TXT");
  FileList list;
  // Both are accepted because their fully qualified names differ, even though the relative names
  // are equal when case is ignored.
  list.add(fromProject).add(fromElsewhere);
  ASSERT_EQ(list.len(), 2);  // relative names need not be unique
  EXPECT_EQ(list.seekRelName(".\\a.txt"), 1);
  EXPECT_EQ(list.getRelName(".\\A.txt"), fromProject);
}

TEST(FileList, LookUpsInListOrderStillFindTheFirstEntryOfAName) {
  // Taken in list order, each look-up starts at the entry after the last
  // one found: a later entry of the same name must not win there.
  const FileList list(FileItems{Entry("C:\\p\\a", ".\\a"), Entry("C:\\p\\b", ".\\b"),
                                Entry("C:\\p\\B2", ".\\B"), Entry("C:\\p\\c", ".\\c"), nullptr,
                                Entry("C:\\p\\d", ".\\d")});
  // After ".\\b" is found at 2, the next place holds ".\\B", which matches the next look-up, yet
  // the answer must be 2 again. The empty place at 5 still counts, so ".\\d" is at 6.
  const struct {
    const char* relName;
    int expected;
  } lookUps[] = {{".\\a", 1}, {".\\b", 2}, {".\\B", 2}, {".\\c", 4}, {".\\d", 6},
                 {".\\a", 1}, {".\\B", 2}, {".\\x", 0}, {".\\c", 4}, {".\\C", 4}};
  for (const auto& lookUp : lookUps) {
    EXPECT_EQ(list.seekRelName(lookUp.relName), lookUp.expected) << lookUp.relName;
  }
}

TEST(FileList, ConstructionKeepsDuplicatesAndLaterAddsAreRefused) {
  const FileItemPtr a = Entry("C:\\proj\\a.txt", ".\\a.txt");
  const FileItemPtr again = Entry("C:\\PROJ\\A.TXT", ".\\A.TXT");
  // The constructor compares nothing, so all three places stay, even the same pointer twice.
  // Look-ups then give the first of them.
  FileList list(FileItems{a, again, a});
  ASSERT_EQ(list.len(), 3);
  EXPECT_EQ(list.seek(*again), 1);
  EXPECT_EQ(list.getRelName(".\\A.TXT"), a);
  list.add(Entry("c:\\proj\\a.txt", ".\\x"));
  list.add(a);
  EXPECT_EQ(list.len(), 3);
  list.add(Entry("C:\\proj\\b.txt", ".\\b.txt"));
  EXPECT_EQ(list.len(), 4);
  EXPECT_EQ(list.seekRelName(".\\b.txt"), 4);
}

TEST(FileList, AppendAddsOnlyNewEntriesInTheOtherListsOrder) {
  const FileItemPtr a = Entry("C:\\p\\a", ".\\a");
  const FileItemPtr b = Entry("C:\\p\\b", ".\\b");
  const FileItemPtr c = Entry("C:\\p\\c", ".\\c");
  const FileItemPtr d = Entry("C:\\p\\d", ".\\d");
  FileList list(FileItems{b, a});
  // Of these, a and "C:\\P\\B" are already in the list, and the second d is refused because the
  // first has just been added. That leaves d at 3 and c at 4.
  FileList other(FileItems{d, a, Entry("C:\\P\\B", ".\\B"), c, d});
  EXPECT_EQ(&list.append(other), &list);
  EXPECT_EQ(NamesOf(list),
            (std::vector<std::string>{"C:\\p\\b", "C:\\p\\a", "C:\\p\\d", "C:\\p\\c"}));
  EXPECT_EQ(list.get(3), d);
  EXPECT_EQ(list.seek(*c), 4);

  // Appending a list to itself finds every entry present and so adds nothing.
  list.append(list);
  EXPECT_EQ(list.len(), 4);
}

TEST(FileList, SharesEntriesButNotItsSequence) {
  FileItems files;
  // The list copies the sequence of pointers, so the push_back on `files` that follows does not
  // reach it.
  FileList empty(files);
  files.push_back(Entry("C:\\p\\a", ".\\a"));
  EXPECT_EQ(empty.len(), 0);
  EXPECT_TRUE(empty.getFiles().empty());
  EXPECT_EQ(empty.getRelName(".\\a"), nullptr);
  EXPECT_FALSE(empty.find(*files[0]));

  FileList list(files);
  FileItems handedOut = list.getFiles();
  handedOut.push_back(Entry("C:\\p\\b", ".\\b"));
  EXPECT_EQ(list.len(), 1);
  // The copied sequence holds the same entry objects, so a flag set through it shows in the list.
  handedOut[0]->setMustCopy(true);
  EXPECT_TRUE(list.get(1)->getMustCopy());
}

TEST(FileList, APositionOutsideTheListGivesNoEntry) {
  FileList list(FileItems{Entry("C:\\p\\a", ".\\a")});
  EXPECT_EQ(list.get(0), nullptr);
  EXPECT_EQ(list.get(2), nullptr);
  EXPECT_EQ(list.get(-1), nullptr);
  EXPECT_NE(list.get(1), nullptr);
}

TEST(FoldedNameHash, IsTheHashOfTheLowerCasedName) {
  // The characters @, [, ` and { stand directly beside the ASCII letter ranges, where a folding
  // that is off by one would change them. The 512- and 514-character names check long input too.
  const std::string names[] = {"", "C:\\Proj\\Bin\\App.DLL", "ÄÖ-Ü@[`{", std::string(512, 'Q'),
                               std::string(513, 'Q') + "x"};
  for (const std::string& name : names) {
    // Prints the size instead of the name, since some of the names are hundreds of characters
    // long.
    EXPECT_EQ(FoldedNameHash(name), std::hash<std::string>{}(ToLower(name))) << name.size();
  }
}

TEST(FileList, LooksUpLongNames) {
  const std::string longName = "C:\\" + std::string(600, 'A') + "\\a.txt";
  FileList list;
  list.add(Entry("C:\\short", ".\\short"));
  list.add(Entry(longName, ".\\" + std::string(600, 'A') + "\\a.txt"));
  EXPECT_EQ(list.seekFQName(ToLower(longName)), 2);
  EXPECT_EQ(list.seekRelName(".\\" + std::string(600, 'a') + "\\A.TXT"), 2);
  // One character more at the end of a very long name must miss, so names have to be compared over
  // their whole length.
  EXPECT_EQ(list.seekFQName(longName + "x"), 0);
}

TEST(FileList, LookUpsBetweenAddsSeeEveryEntry) {
  FileList list(FileItems{Entry("C:\\p\\a", ".\\a"), Entry("C:\\p\\b", ".\\b")});
  // This look-up indexes the first two entries. Those added next are not in the index yet, and the
  // following look-up has to take them in.
  EXPECT_EQ(list.seekRelName(".\\B"), 2);
  list.add(Entry("C:\\p\\c", ".\\c")).add(Entry("C:\\q\\a", ".\\A"));
  EXPECT_EQ(list.seekRelName(".\\c"), 3);
  EXPECT_EQ(list.seekRelName(".\\a"), 1) << "the earlier entry of a relative name wins";
  list.add(Entry("C:\\P\\C", ".\\other"));  // refused
  list.add(Entry("C:\\p\\d", ".\\d"));
  EXPECT_EQ(list.len(), 5);
  EXPECT_EQ(list.seekFQName("c:\\p\\d"), 5);
  EXPECT_EQ(list.seekRelName(".\\d"), 5);
  EXPECT_EQ(list.seekRelName(".\\other"), 0);
  // A copy must answer correctly however far the original's indexes had got when it was made.
  const FileList copy = list;
  EXPECT_EQ(copy.seekRelName(".\\d"), 5);
  EXPECT_EQ(copy.seekFQName("C:\\Q\\A"), 4);
}

TEST(FileList, AnEntryAddedAsAbsentIsFoundByTheNextLookUps) {
  FileList list(FileItems{Entry("C:\\p\\a", ".\\a")});
  const FileItemPtr b = Entry("C:\\p\\b", ".\\b");
  // Meets the precondition of addAbsent, which does not check for a duplicate itself.
  ASSERT_EQ(list.seek(*b), 0);
  // Adding nullptr leaves the list as it was, so the length below is 2 and not 3.
  list.addAbsent(b).addAbsent(nullptr);
  EXPECT_EQ(list.len(), 2);
  EXPECT_EQ(list.seekFQName("C:\\P\\B"), 2);
  EXPECT_EQ(list.getRelName(".\\B"), b);
  list.add(Entry("c:\\p\\B", ".\\other"));  // refused: the absent one is present now
  EXPECT_EQ(list.len(), 2);
}

TEST(FileList, AListIndexedAtOnceKeepsTheFirstEntryOfEachNameAmongManyAndGaps) {
  // Built whole and indexed in one go: names come back later in other
  // letters, and some places hold no entry.
  const int count = 5000;
  FileItems files;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i % 1000);
    files.push_back(i % 7 == 3 ? nullptr
                    : i < 1000 ? Entry("C:\\p\\" + name, ".\\" + name)
                               : Entry("C:\\P\\" + name + "x", ".\\F" + name.substr(1)));
  }
  const FileList list(files);
  // Example: place 4, for f3, is empty because 3 % 7 is 3. The same relative name comes back at
  // index 1003, so the expected position is 1004.
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "F" + std::to_string(i);
    // The first entry of the name, unless its place is empty: then the next one.
    int expected = i + 1;
    while (files[static_cast<std::size_t>(expected - 1)] == nullptr) expected += 1000;
    EXPECT_EQ(list.seekRelName(".\\" + name), expected) << name;
  }
  // Names ending in x start with the second thousand, so f999x first appears at index 1999, which
  // is position 2000.
  EXPECT_EQ(list.seekFQName("c:\\p\\f999x"), 1000 + 999 + 1);
}

TEST(FileList, KeepsPositionsOverManyEntries) {
  FileList list;
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i);
    list.add(Entry("C:\\p\\" + name, ".\\" + name));
    // Differs from the entry just added only in the case of the drive folder, so the list grows by
    // one per round and entry i stays at position i + 1.
    list.add(Entry("C:\\P\\" + name, ".\\dup"));  // refused every time
  }
  ASSERT_EQ(list.len(), count);
  for (int i = 0; i < count; i += 997) {
    const std::string name = "F" + std::to_string(i);
    EXPECT_EQ(list.seekFQName("c:\\p\\" + name), i + 1);
    EXPECT_EQ(list.seekRelName(".\\" + name), i + 1);
  }
  EXPECT_EQ(list.seekRelName(".\\dup"), 0);
}

TEST(FileList, HashedAddsAndLookUpsAgreeWithThePlainOnesAcrossGrowthAndLazyAdds) {
  // A long sequence taken with hashes worked out ahead, names repeated in
  // other letters, plain adds in between (indexed later, on the next look-up).
  FileItems sequence;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "f" + std::to_string(i % 1200);
    sequence.push_back(i < 1200 ? Entry("C:\\p\\" + name, ".\\" + name)
                                : Entry("C:\\P\\F" + name.substr(1), ".\\again"));
  }
  ParallelSlices slices(4);
  // The hashes line up with `sequence` by index, which the loop relies on when it passes hashes[i]
  // with entry i.
  const std::vector<std::uint32_t> hashes = FileList::fqHashesOf(sequence, slices);
  ASSERT_EQ(hashes.size(), sequence.size());
  FileList hashed;
  FileList plain;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    ASSERT_EQ(hashes[i], FileList::fqHashOf(*sequence[i]));
    // The plain list serves as the reference: its answer is what each hashed call has to give.
    const int expected = plain.seek(*sequence[i]);
    ASSERT_EQ(hashed.seekHashed(*sequence[i], hashes[i]), expected) << i;
    if (expected == 0) plain.addAbsent(sequence[i]);
    // At i = 50 the entry is appended without its hash, so the index is one entry behind. The
    // seekHashed of the next round has to catch up before it answers.
    if (i % 100 == 50) {
      // A plain add between hashed ones.
      ASSERT_EQ(hashed.seek(*sequence[i]), expected);
      if (expected == 0) hashed.addAbsent(sequence[i]);
    } else {
      // One call does both jobs: it gives 0 when it appended the entry and the existing position
      // when it did not, so `expected` fits either case.
      ASSERT_EQ(hashed.addUnlessPresent(sequence[i], hashes[i]), expected) << i;
    }
  }
  EXPECT_EQ(NamesOf(hashed), NamesOf(plain));
  EXPECT_EQ(hashed.len(), 1200);
  EXPECT_EQ(hashed.seekFQName("c:\\p\\f1199"), 1200);
  EXPECT_EQ(hashed.seekRelName(".\\again"), 0);
}

TEST(FileList, ThreadsShareRelativeNameLookUpsOnceIndexed) {
  // Indexed on several threads: the names of the second half come back in
  // other letters, and the first entry of each name still wins.
  FileItems files;
  for (int i = 0; i < 10000; ++i) {
    const int n = i % 5000;
    files.push_back(i % 97 == 5 ? nullptr
                    : i < 5000  ? Entry("C:\\p\\f" + std::to_string(n), ".\\f" + std::to_string(n))
                               : Entry("C:\\q\\f" + std::to_string(n), ".\\F" + std::to_string(n)));
  }
  const FileList list(files);
  ParallelSlices slices(8);
  // Has to come before the threads start. A plain seekRelName may update the index as it searches,
  // which threads sharing the list must not do at the same time.
  list.indexRelNames(slices);
  // Place 5 is empty, so f5 is expected at 5006, its second appearance. The two places of a name
  // are 5000 apart, which is not a multiple of 97, so they are never both empty.
  const auto expected = [&](std::size_t n) {
    if (n >= 5000) return 0;
    return files[n] != nullptr ? static_cast<int>(n) + 1 : static_cast<int>(n) + 5001;
  };
  // Each slice writes only its own elements, so the threads need no lock.
  std::vector<int> found(20000);
  slices.run(found.size(), [&](std::size_t first, std::size_t end) {
    // The guess belongs to one slice. Sharing it would make the threads write to the same
    // variable.
    int lastFound = 0;
    for (std::size_t i = first; i < end; ++i) {
      // In order, out of order, and names that are not there.
      const std::size_t n = i % 4 == 3 ? 7919 * i % 5000 : i / 2;
      // For i = 3 the formula gives 23757 % 5000 = 3757, a jump away from the last guess. From i =
      // 10000 on, i / 2 is 5000 or more, a name that does not exist, so 0 is expected.
      found[i] = list.seekIndexedRelName(".\\F" + std::to_string(n), lastFound);
    }
  });
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::size_t n = i % 4 == 3 ? 7919 * i % 5000 : i / 2;
    ASSERT_EQ(found[i], expected(n)) << i;
  }
  EXPECT_EQ(list.seekRelName(".\\f4999"), expected(4999)) << "the plain look-up agrees";
}

TEST(FileList, AnIndexClearedOnSeveralThreadsFindsEveryNameAndNoOther) {
  // Enough names that the table is cleared in several stretches at once
  // (a fresh allocation is not all zeros under the sanitizers' allocator).
  FileItems files;
  for (int i = 0; i < 60000; ++i) {
    files.push_back(Entry("C:\\p\\f" + std::to_string(i), ".\\f" + std::to_string(i)));
  }
  const FileList list(files);
  ParallelSlices slices(4);
  list.indexRelNames(slices);
  int lastFound = 0;
  // Steps of 7 make the guess of the next position wrong after the first look-up, so the answers
  // have to come from the index itself.
  for (int i = 0; i < 60000; i += 7) {
    ASSERT_EQ(list.seekIndexedRelName(".\\F" + std::to_string(i), lastFound), i + 1) << i;
  }
  EXPECT_EQ(list.seekIndexedRelName(".\\f60000", lastFound), 0);
  FileList planned;
  // Prepares the index for all the entries ahead of the adds, this time for fully qualified names.
  planned.reserve(files.size(), &slices);
  for (const FileItemPtr& entry : files) {
    // Every name is new, so each add must give 0. Anything else would mean a false match in the
    // prepared index.
    ASSERT_EQ(planned.addUnlessPresent(entry, FileList::fqHashOf(*entry)), 0);
  }
  EXPECT_EQ(planned.seekFQName("C:\\P\\F59999"), 60000);
  EXPECT_EQ(planned.seekFQName("C:\\p\\f60000"), 0);
}

TEST(ExactRelNames, FindsTheEntryOfExactlyThatSpelling) {
  const FileItemPtr upper = Entry("/p/A.txt", ".\\A.txt");
  const FileItemPtr lower = Entry("/p/a.txt", ".\\a.txt");
  const FileItemPtr again = Entry("/q/a.txt", ".\\a.txt");
  // Built through the constructor on purpose: `add` would refuse "/p/a.txt" as a repeat of
  // "/p/A.txt".
  const FileList list(FileItems{upper, lower, again});
  const ExactRelNames exact(list);
  EXPECT_EQ(list.getRelName(".\\a.txt"), upper) << "the list itself ignores letter case";
  EXPECT_EQ(exact.find(".\\a.txt"), lower) << "the first of that spelling";
  EXPECT_EQ(exact.find(".\\A.txt"), upper);
  // The list would find this name by ignoring case, but the exact look-up gives nullptr instead of
  // falling back to a near match.
  EXPECT_EQ(exact.find(".\\A.TXT"), nullptr);
  EXPECT_EQ(exact.find(".\\b.txt"), nullptr);
}

}  // namespace
}  // namespace deploycore
