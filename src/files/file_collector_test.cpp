/*
 * Checks, in order and against an in-memory disk, what the collector's adding operations gather,
 * what they answer and which unreadable folders they note. The tables make a new collector for
 * each case, because entries, gaps and settings stay in the object from one call to the next. The
 * list operations are checked by comparison: addListedFiles against one addFile after another,
 * then addListedEntries against addListedFiles, so the second check rests on the first. The tests
 * at the end use the real file system for what depends on the executable's path, the process's
 * current folder, symbolic links and names that hold wildcards.
 */
#include "files/file_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_items_test_support.h"
#include "files/memory_file_system_test_support.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"
#include "util/path_operations.h"

namespace deploycore {
namespace {

using testing::MemoryFileSystem;
using testing::RelNamesOf;
using RelNames = std::vector<std::string>;

// Keeps order and duplicates, so comparing with its result checks the sequence and not just the
// set of entries.
std::vector<std::string> FQNamesOf(const FileItems& entries) {
  std::vector<std::string> names;
  for (const FileItemPtr& entry : entries) names.push_back(entry->getFQName());
  return names;
}

/// A project below C:\proj\ with a second tree at C:\lib\.
class Collector : public ::testing::Test {
 protected:
  // The names are chosen to be confused easily: bin.txt stands beside the folder bin, so a text
  // such as C:\proj\bin can mean either. The folder only-folders holds no file at any depth, and
  // locked carries R besides D, which makes it a folder that walks pass by unless told otherwise.
  void SetUp() override {
    disk.addFile("C:\\proj\\a.txt");
    disk.addFile("C:\\proj\\bin.txt");
    disk.addFile("C:\\proj\\bin\\app.dll");
    disk.addFile("C:\\proj\\bin\\app.pdb");
    disk.addFile("C:\\proj\\bin\\x86\\native.dll");
    disk.addFolder("C:\\proj\\only-folders\\inner");
    disk.addFolder("C:\\proj\\locked", "DR");
    disk.addFile("C:\\proj\\locked\\secret.txt");
    disk.addFile("C:\\lib\\shared.dll");
  }

  // Must stay declared before the collector, which keeps a pointer to it: members are made in this
  // order and destroyed in the reverse one.
  MemoryFileSystem disk;
  FileCollector collector{disk, std::string("C:\\proj\\")};
};

// A fully qualified name wins over the folder given with it, and the folder may lack its trailing
// backslash, since the two are joined by PathCombine and not by plain concatenation.
TEST_F(Collector, AddFileTakesANameBelowItsFolder) {
  const struct {
    std::string fileName;
    std::optional<std::string> folder;
    std::vector<std::string> expected;  // FQNames
  } cases[] = {
      {"app.dll", std::string("C:\\proj\\bin\\"), {"C:\\proj\\bin\\app.dll"}},
      {"bin\\*.dll", std::string("C:\\proj\\"), {"C:\\proj\\bin\\app.dll"}},
      {"app.*", std::string("C:\\proj\\bin"), {"C:\\proj\\bin\\app.dll", "C:\\proj\\bin\\app.pdb"}},
      {"C:\\lib\\shared.dll", std::string("C:\\proj\\bin\\"), {"C:\\lib\\shared.dll"}},
      {"C:\\lib\\shared.dll", std::nullopt, {"C:\\lib\\shared.dll"}},
      {"C:\\proj\\bin\\*", std::nullopt, {"C:\\proj\\bin\\app.dll", "C:\\proj\\bin\\app.pdb"}},
      {"x86", std::string("C:\\proj\\bin\\"), {}},  // a folder is not a file
      {"missing.dll", std::string("C:\\proj\\bin\\"), {}},
  };
  for (const auto& c : cases) {
    FileCollector fresh(disk, std::string("C:\\proj\\"));
    // The answer must agree with the entries: true exactly where something is expected, so a
    // selection that finds nothing cannot pass as a success.
    EXPECT_EQ(fresh.addFile(c.fileName, c.folder), !c.expected.empty()) << c.fileName;
    EXPECT_EQ(FQNamesOf(fresh.getFiles()), c.expected) << c.fileName;
  }
}

TEST_F(Collector, NamesAreRelativeToTheBaseFolder) {
  ASSERT_TRUE(collector.addFile("native.dll", std::string("C:\\proj\\bin\\x86\\")));
  ASSERT_TRUE(collector.addFile("C:\\lib\\shared.dll", std::nullopt));
  EXPECT_EQ(RelNamesOf(collector.getFiles()),
            (RelNames{".\\bin\\x86\\native.dll", "..\\lib\\shared.dll"}));
}

TEST_F(Collector, AddFilesTakesTheFilesDirectlyInsideAFolder) {
  EXPECT_TRUE(collector.addFiles("C:\\proj\\bin\\"));
  EXPECT_EQ(RelNamesOf(collector.getFiles()), (RelNames{".\\bin\\app.dll", ".\\bin\\app.pdb"}));

  // One collector can serve both calls because neither may add anything; the check for an empty
  // sequence below covers the two together.
  FileCollector empty(disk, std::string("C:\\proj\\"));
  EXPECT_FALSE(empty.addFiles("C:\\proj\\only-folders\\"));
  EXPECT_FALSE(empty.addFiles("C:\\proj\\missing\\"));
  EXPECT_TRUE(empty.getFiles().empty());

  // Without its backslash the text is a prefix of names in the parent folder.
  FileCollector prefix(disk, std::string("C:\\proj\\"));
  // addFiles only puts a `*` behind the text, so this selects C:\proj\bin*. Both bin.txt and the
  // folder bin match that, but a selection of files takes only the first.
  EXPECT_TRUE(prefix.addFiles("C:\\proj\\bin"));
  EXPECT_EQ(RelNamesOf(prefix.getFiles()), (RelNames{".\\bin.txt"}));
}

TEST_F(Collector, AddItemWalksAPlainFolderAndSelectsEverythingElse) {
  const struct {
    std::string item;
    RelNames expected;
  } cases[] = {
      {"bin", {".\\bin\\app.dll", ".\\bin\\app.pdb", ".\\bin\\x86\\", ".\\bin\\x86\\native.dll"}},
      {"bin\\", {".\\bin\\app.dll", ".\\bin\\app.pdb", ".\\bin\\x86\\", ".\\bin\\x86\\native.dll"}},
      {"C:\\proj\\bin\\x86", {".\\bin\\x86\\native.dll"}},
      {"bin\\*.dll", {".\\bin\\app.dll"}},
      {"b*", {".\\bin.txt"}},
      {"a.txt", {".\\a.txt"}},
      {"C:\\lib\\shared.dll", {"..\\lib\\shared.dll"}},
      {"only-folders", {".\\only-folders\\inner\\"}},
      {"locked", {}},  // a folder with more letters than "D" is not walked
      {"missing", {}},
      {"missing\\*.dll", {}},
  };
  for (const auto& c : cases) {
    FileCollector fresh(disk, std::string("C:\\proj\\"));
    EXPECT_EQ(fresh.addItem(c.item), !c.expected.empty()) << c.item;
    EXPECT_EQ(RelNamesOf(fresh.getFiles()), c.expected) << c.item;
  }
}

/// A wildcard in a folder step matches folder names as the last step matches
/// file names, one level per step; `**` still stands for any depth.
TEST_F(Collector, AddItemMatchesWildcardsInFolderStepsOneLevelEach) {
  // The folders v, v1 and v22 differ in length to show how much `?` takes: none or one character
  // at the end of a step, so `v?` matches v and v1 but not v22. The folder w1 has the wrong
  // letter, v1.tmp is a file whose name resembles a folder step, and v2 holds files only one level
  // deeper.
  for (const char* name :
       {"C:\\proj\\src\\a.txt", "C:\\proj\\src\\x\\a.txt", "C:\\proj\\src\\Y\\a.txt",
        "C:\\proj\\src\\x\\deep\\a.txt", "C:\\proj\\src\\x\\b.txt", "C:\\proj\\lib\\v1\\c.tmp",
        "C:\\proj\\lib\\v1\\c.txt", "C:\\proj\\lib\\v22\\d.tmp", "C:\\proj\\lib\\v\\e.tmp",
        "C:\\proj\\lib\\v2\\old\\f.tmp", "C:\\proj\\lib\\w1\\g.tmp", "C:\\proj\\lib\\v1.tmp"}) {
    disk.addFile(name);
  }
  // The link matches `*` by name but must not be entered, so .\src\link\a.txt appears in none of
  // the expected lists.
  disk.addFolder("C:\\proj\\src\\link", "DL");
  disk.addFile("C:\\proj\\src\\link\\a.txt");
  // Results come level by level, and within a level without regard to letter case, so x precedes
  // Y. With `src\*\**\a.txt` the files directly in x and Y therefore come before the one in
  // x\deep, while `src\*\*\a.txt` asks for exactly two folder steps and finds only the deep one.
  const struct {
    std::string item;
    RelNames expected;
  } cases[] = {
      {"src\\*\\a.txt", {".\\src\\x\\a.txt", ".\\src\\Y\\a.txt"}},
      {"src/*/a.txt", {".\\src\\x\\a.txt", ".\\src\\Y\\a.txt"}},
      {"src\\?\\*.txt", {".\\src\\x\\a.txt", ".\\src\\x\\b.txt", ".\\src\\Y\\a.txt"}},
      {"src\\*\\*\\a.txt", {".\\src\\x\\deep\\a.txt"}},
      {"src\\*\\**\\a.txt", {".\\src\\x\\a.txt", ".\\src\\Y\\a.txt", ".\\src\\x\\deep\\a.txt"}},
      {"lib\\v?\\*.tmp", {".\\lib\\v\\e.tmp", ".\\lib\\v1\\c.tmp"}},
      {"lib/v*/*.tmp", {".\\lib\\v\\e.tmp", ".\\lib\\v1\\c.tmp", ".\\lib\\v22\\d.tmp"}},
      {"C:\\proj\\lib\\V?\\c.*", {".\\lib\\v1\\c.tmp", ".\\lib\\v1\\c.txt"}},
      {"*\\v1\\c.txt", {".\\lib\\v1\\c.txt"}},
      // A last step that names a folder takes it whole, as a folder pattern does.
      {"lib\\v?\\old", {".\\lib\\v2\\old\\f.tmp"}},
      {"lib\\x?\\*.tmp", {}},
  };
  for (const auto& c : cases) {
    FileCollector fresh(disk, std::string("C:\\proj\\"));
    EXPECT_EQ(fresh.addItem(c.item), !c.expected.empty()) << c.item;
    EXPECT_EQ(RelNamesOf(fresh.getFiles()), c.expected) << c.item;
  }
}

// The filter works on what a selection found, whichever operation made it. When everything found
// is dropped the operation answers false, just as if nothing had matched.
TEST_F(Collector, LeavesOutWhatLiesInTheKeptOutFolder) {
  disk.addFile("C:\\proj\\bin\\out\\app.dll");
  disk.addFile("C:\\proj\\bin\\outer.dll");
  const struct {
    std::string operation;  // "item", "file" or "files"
    std::string argument;
    RelNames expected;
  } cases[] = {
      // The folder itself, everything below it, in any letter case.
      {"item",
       "bin",
       {".\\bin\\app.dll", ".\\bin\\app.pdb", ".\\bin\\outer.dll", ".\\bin\\x86\\",
        ".\\bin\\x86\\native.dll"}},
      {"item", "BIN\\OUT", {}},
      {"item", "bin\\out\\app.dll", {}},
      {"file", "bin\\Out\\*.dll", {}},
      {"files", "C:\\proj\\bin\\out\\", {}},
      // A name that only begins like the folder is no part of it.
      {"file", "bin\\out*.dll", {".\\bin\\outer.dll"}},
  };
  for (const auto& c : cases) {
    FileCollector fresh(disk, std::string("C:\\proj\\"));
    // Has to come before the adding call: the folder is applied to entries as they are added, and
    // those already collected are not judged again.
    fresh.keepOut("C:\\proj\\bin\\out\\");
    const bool found = c.operation == "item" ? fresh.addItem(c.argument)
                       : c.operation == "file"
                           ? fresh.addFile(c.argument, std::string("C:\\proj\\"))
                           : fresh.addFiles(c.argument);
    EXPECT_EQ(found, !c.expected.empty()) << c.argument;
    EXPECT_EQ(RelNamesOf(fresh.getFiles()), c.expected) << c.argument;
  }
}

// An unreadable folder must not end a walk or vanish silently: it is noted as a gap while its
// siblings are still collected.
TEST_F(Collector, NotesTheFoldersItCannotListAndWalksOn) {
  platform::testing::FaultInjectingFileSystem faults(disk);
  // Every listing in bin\ fails, and in its subfolders.
  faults.failOnPathContaining(platform::testing::FileOperation::ListDirectory, "\\bin\\", 13);
  disk.addFile("C:\\proj\\bin\\out\\app.dll");
  FileCollector fresh(faults, std::string("C:\\proj\\"));
  fresh.keepOut("C:\\proj\\bin\\out\\");
  // The walk of the project goes on past bin\ (whose own listing failed).
  EXPECT_TRUE(fresh.addItem("C:\\proj"));
  EXPECT_EQ(RelNamesOf(fresh.getFiles()),
            (RelNames{".\\a.txt", ".\\bin\\", ".\\bin.txt", ".\\locked", ".\\only-folders\\",
                      ".\\only-folders\\inner\\"}));
  // A pattern in that folder is no walk, but names it just the same; the
  // kept-out folder is never named.
  fresh.addFile("bin\\*.dll", std::string("C:\\proj\\"));
  // This listing fails too, as its path also contains \bin\, but _noteGaps drops gaps at or below
  // the kept-out folder.
  fresh.addFiles("C:\\proj\\bin\\out\\");
  // Two gaps for the same folder: one from the walk and one from the pattern bin\*.dll. Gaps, like
  // entries, are not merged.
  ASSERT_EQ(fresh.getGaps().unreadFolders.size(), 2u);
  for (const UnreadFolder& folder : fresh.getGaps().unreadFolders) {
    EXPECT_EQ(folder.path, "C:\\proj\\bin\\");
    EXPECT_EQ(folder.relName, ".\\bin\\");
    EXPECT_EQ(folder.error, 13u);
  }
}

// Sharing the lookups among workers must not show in the result: entries, their order, gaps and
// the answer have to equal those of a plain sequence of addFile calls.
TEST_F(Collector, AListAddsWhatOneAddFileAfterAnotherAdds) {
  // Lookups go to the workers only where concurrentSafe() of the file system answers true;
  // otherwise _executorForLookUps gives no executor and the joining of parallel findings would go
  // untested.
  disk.concurrent = true;
  platform::testing::FaultInjectingFileSystem faults(disk);
  faults.failOnPathContaining(platform::testing::FileOperation::ListDirectory, "\\locked\\", 13);
  // Enough names that the workers share them, with every kind of answer among
  // them: files, patterns, folders, missing names, the kept-out folder's and
  // the unreadable folder's.
  std::vector<std::string> many;
  // Each round of seven names yields three entries, from bin\*.dll, the shared library and a.txt,
  // as native.dll falls into the kept-out folder; 700 names make 300 entries. The last index is
  // 699, and 699 % 7 is 6, so the list ends with a.txt and the expected answer is true.
  for (int i = 0; i < 700; ++i) {
    many.push_back(i % 7 == 0   ? "bin\\*.dll"
                   : i % 7 == 1 ? "missing.txt"
                   : i % 7 == 2 ? "bin\\x86\\native.dll"
                   : i % 7 == 3 ? "locked\\secret.txt"
                   : i % 7 == 4 ? "only-folders"
                   : i % 7 == 5 ? "C:\\lib\\shared.dll"
                                : "a.txt");
  }
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"a.txt"},
      {"a.txt", "missing.txt"},
      {"missing.txt", "bin.txt"},
      {"a.txt", "locked\\secret.txt"},
      {"bin\\app.dll", "bin\\x86\\native.dll"},
      many,
  };
  for (const std::vector<std::string>& names : lists) {
    FileCollector oneByOne(faults, std::string("C:\\proj\\"));
    oneByOne.keepOut("C:\\proj\\bin\\x86\\");
    bool expectedAnswer = false;
    bool expectedRefused = false;
    // Both expectations are overwritten in each round, so what remains belongs to the last name,
    // which is the one addListedFiles answers for. The count of unread folders is taken before the
    // call because the gaps add up over the whole list.
    for (const std::string& name : names) {
      const std::size_t unread = oneByOne.getGaps().unreadFolders.size();
      expectedAnswer = oneByOne.addFile(name, std::string("C:\\proj\\"));
      expectedRefused = oneByOne.getGaps().unreadFolders.size() > unread;
    }
    FileCollector listed(faults, std::string("C:\\proj\\"));
    listed.keepOut("C:\\proj\\bin\\x86\\").useWorkers(4);
    // Starts as the opposite of the expected value, so a call that forgets to set it fails. This
    // matters for the empty list, where it must be set before the early return.
    bool refused = !expectedRefused;
    const std::string last = names.empty() ? "(none)" : names.back();
    EXPECT_EQ(listed.addListedFiles(names, std::string("C:\\proj\\"), refused), expectedAnswer)
        << names.size() << " names, the last " << last;
    EXPECT_EQ(refused, expectedRefused) << names.size() << " names, the last " << last;
    EXPECT_EQ(FQNamesOf(listed.getFiles()), FQNamesOf(oneByOne.getFiles())) << names.size();
    EXPECT_EQ(RelNamesOf(listed.getFiles()), RelNamesOf(oneByOne.getFiles())) << names.size();
    std::vector<std::string> gaps;
    std::vector<std::string> expectedGaps;
    for (const UnreadFolder& folder : listed.getGaps().unreadFolders) gaps.push_back(folder.path);
    for (const UnreadFolder& folder : oneByOne.getGaps().unreadFolders)
      expectedGaps.push_back(folder.path);
    // Compares the gaps in order as well: workers may finish in any order, but each name's gaps
    // are kept at its own index and joined from there.
    EXPECT_EQ(gaps, expectedGaps) << names.size();
  }
}

/// Everything a collected entry carries from its listing, as one text.
std::vector<std::string> ListedFactsOf(const FileItems& entries) {
  std::vector<std::string> facts;
  for (const FileItemPtr& entry : entries) {
    // An absent size is written as 99 and an absent stamp as -1, values the rows built in these
    // tests do not use for them, so a lost value shows up as a difference in the text.
    facts.push_back(entry->getFQName() + " " + entry->RelName().str() + " " + entry->Name() + " " +
                    std::string(entry->Attr()) + " " + entry->WriteDate() + " " +
                    entry->WriteTime() + " " + std::to_string(entry->Size.value_or(99)) + " " +
                    std::to_string(entry->getWriteStamp().value_or(-1)));
  }
  return facts;
}

TEST(ListedFileRowTest, KeepsAFilesRowOnlyWhereItsTextsFit) {
  // Varies only the date, the time and the attribute letters. Name, size and stamp stay fixed, so
  // whether a row is kept depends on the three texts alone.
  const auto rowOf = [](std::string date, std::string time, std::string attr) {
    platform::DirectoryRow row;
    row.name = "a.txt";
    row.size = 7;
    row.writeStamp = 42;
    row.writeDate = std::move(date);
    row.writeTime = std::move(time);
    row.attributes = platform::FileAttributes::FromLetters(attr);
    return row;
  };
  const struct {
    platform::DirectoryRow row;
    bool kept;
  } cases[] = {
      {rowOf("2024-01-10", "12:00:10", "A"), true},
      {rowOf("2024-01-10", "12:00:10", "RHSAL"), true},
      {rowOf("-12345-01-10", "12:00:10", "A"), false},  // a date that does not pack
      {rowOf("2024-01-10", "12:00:10.1234", "A"), false},
      {rowOf("2024-01-10", "12:00:10", "D"), false},  // a folder
      {rowOf("2024-01-10", "12:00:10", "DL"), false},
  };
  for (const auto& c : cases) {
    const std::optional<platform::ListedFileRow> listed = platform::ListedFileRow::Of(c.row);
    // An assertion, because the row is read below: a wrong result here must end the test before an
    // empty optional is used.
    ASSERT_EQ(listed.has_value(), c.kept) << c.row.writeDate << " " << c.row.attributes.letters();
    if (!listed) continue;
    // An entry filled from it is the entry its listing gives.
    FileItem fromListing;
    FileItem fromRow;
    // FillFromRow accepts both kinds of row, and this pair must agree. Otherwise a file's facts
    // would depend on whether its name was looked up or came with its row.
    FillFromRow(fromListing, c.row, c.row.name);
    FillFromRow(fromRow, *listed, "a.txt");
    EXPECT_EQ(ListedFactsOf({std::make_shared<FileItem>(fromRow)}),
              ListedFactsOf({std::make_shared<FileItem>(fromListing)}))
        << c.row.attributes.letters();
  }
}

// Two things are checked for each list: the outcome equals that of looking up every name, and the
// disk is asked only about names that came without a row.
TEST_F(Collector, AWalksListingAddsWhatItsNamesAddWithoutLookingUpTheFilesItRead) {
  disk.concurrent = true;
  disk.listStamps = true;
  disk.addFile("C:\\proj\\bin\\x86\\old.dll", 7);
  platform::testing::FaultInjectingFileSystem faults(disk);
  faults.failOnPathContaining(platform::testing::FileOperation::ListDirectory, "\\locked\\", 13);
  // The row a walk of the file's folder read (none for a name it could not read).
  const auto rowOf = [&](const std::string& name) -> std::optional<platform::ListedFileRow> {
    // Splits at the last backslash: bin\app.dll is searched as app.dll in the listing of
    // C:\proj\bin\. It asks the disk directly and not through the failing layer, and each such
    // listing is recorded by the disk.
    const std::string path = "C:\\proj\\" + name;
    const std::size_t cut = path.rfind('\\');
    for (platform::DirectoryRow& row : disk.listDirectory(path.substr(0, cut + 1), "D")) {
      if (row.name == path.substr(cut + 1)) return platform::ListedFileRow::Of(row);
    }
    return std::nullopt;
  };
  struct Listed {
    std::string name;
    bool withRow;
  };
  std::vector<Listed> many;
  // Of the 600 names, 400 carry a row and 200 must be looked up and fail, mixed so that the join
  // has to take entries alternately from the block of rows and from the lookups. The last index,
  // 599, leaves 2 when divided by 3, so the final answer comes from a row.
  for (int i = 0; i < 600; ++i) {
    many.push_back(i % 3 == 0   ? Listed{"bin\\app.dll", true}
                   : i % 3 == 1 ? Listed{"locked\\", false}
                                : Listed{"bin\\x86\\old.dll", true});
  }
  const std::vector<std::vector<Listed>> lists = {
      {},
      {{"a.txt", true}},
      {{"a.txt", true}, {"bin\\app.pdb", true}},
      // A folder it could not read, and the one file of it it could not name.
      {{"a.txt", true}, {"locked\\", false}},
      {{"locked\\", false}, {"bin\\app.dll", true}},
      {{"bin\\app.dll", true}, {"gone.txt", false}},
      // A row in the kept-out folder; a name written with `/`; a pattern.
      {{"bin\\app.dll", true}, {"bin\\x86\\native.dll", true}},
      {{"bin/app.pdb", true}, {"bin\\app.*", false}},
      many,
  };
  for (const std::vector<Listed>& list : lists) {
    platform::SourceListing listing;
    for (const Listed& entry : list) {
      listing.names.push_back(entry.name);
      // The search for the row needs backslashes, while the listing keeps the name as written. So
      // bin/app.pdb comes with its row and the collector has to deal with the slash itself.
      listing.rows.push_back(entry.withRow ? rowOf(WithOneSeparator(entry.name)) : std::nullopt);
    }
    FileCollector byName(faults, std::string("C:\\proj\\"));
    // A file's path works here as well, since the test is for lying at or below it. Only
    // native.dll is left out and old.dll in the same folder stays, so in the list that ends with
    // native.dll a name that has a row must still answer false.
    byName.keepOut("C:\\proj\\bin\\x86\\native.dll");
    bool expectedRefused = false;
    const bool expected =
        byName.addListedFiles(listing.names, std::string("C:\\proj\\"), expectedRefused);

    // Both counts are taken only now, after the rows were fetched and byName did its lookups, as
    // those have added to the same records.
    const std::size_t listingsBefore = disk.listings().size();
    const std::size_t queriesBefore = disk.attributeQueries.size();
    FileCollector byRow(faults, std::string("C:\\proj\\"));
    byRow.keepOut("C:\\proj\\bin\\x86\\native.dll").useWorkers(4);
    bool refused = !expectedRefused;
    const std::string last = list.empty() ? "(none)" : list.back().name;
    EXPECT_EQ(byRow.addListedEntries(listing, std::string("C:\\proj\\"), refused), expected)
        << list.size() << " names, the last " << last;
    EXPECT_EQ(refused, expectedRefused) << list.size() << " names, the last " << last;
    EXPECT_EQ(ListedFactsOf(byRow.getFiles()), ListedFactsOf(byName.getFiles())) << last;
    std::vector<std::string> gaps;
    std::vector<std::string> expectedGaps;
    for (const UnreadFolder& folder : byRow.getGaps().unreadFolders) gaps.push_back(folder.path);
    for (const UnreadFolder& folder : byName.getGaps().unreadFolders)
      expectedGaps.push_back(folder.path);
    EXPECT_EQ(gaps, expectedGaps) << last;
    // Only the names without a usable row were looked up: the lookups are
    // those of a list of them alone.
    std::vector<std::string> looked(disk.listings().begin() + listingsBefore,
                                    disk.listings().end());
    std::vector<std::string> rest;
    for (const Listed& entry : list) {
      if (!entry.withRow) rest.push_back(entry.name);
    }
    const std::size_t restBefore = disk.listings().size();
    // Looks up just the names without a row to learn which listings they cost. Its entries are
    // thrown away with the temporary collector, and `refused`, already checked above, only serves
    // as the required argument.
    FileCollector(faults, std::string("C:\\proj\\"))
        .addListedFiles(rest, std::string("C:\\proj\\"), refused);
    std::vector<std::string> expectedLooks(disk.listings().begin() + restBefore,
                                           disk.listings().end());
    // Sorted because the workers may reach the disk in any order; repeated listings still count,
    // as duplicates are kept.
    std::sort(looked.begin(), looked.end());
    std::sort(expectedLooks.begin(), expectedLooks.end());
    EXPECT_EQ(looked, expectedLooks) << last;
    // Covers both the collector given rows and the one given the remaining names: neither may ask
    // for attributes.
    EXPECT_EQ(disk.attributeQueries.size(), queriesBefore) << last;
  }
}

TEST_F(Collector, WalksReadOnlyFoldersOnlyWhenTold) {
  FileCollector plain(disk, std::string("C:\\proj\\"));
  plain.addItem("locked");
  EXPECT_EQ(RelNamesOf(plain.getFiles()), RelNames{});
  FileCollector readOnlyToo(disk, std::string("C:\\proj\\"));
  // The setting is read when an item is added, so it has to be made first in the chain.
  readOnlyToo.walkReadOnlyFolders().addItem("locked");
  EXPECT_EQ(RelNamesOf(readOnlyToo.getFiles()), RelNames{".\\locked\\secret.txt"});
  // Inside a walk, too: the read-only folder is named as a folder and walked.
  FileCollector whole(disk, std::string("C:\\proj\\"));
  whole.walkReadOnlyFolders().addItem("C:\\proj");
  const RelNames names = RelNamesOf(whole.getFiles());
  // Once the folder is walked its entry ends with a backslash; a walk without the setting names it
  // .\locked. Searching for the two names leaves the rest of the project's entries out of the
  // matter.
  EXPECT_NE(std::find(names.begin(), names.end(), ".\\locked\\"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), ".\\locked\\secret.txt"), names.end());
}

// A relative path handed to the file system would be judged from the process's current folder. So
// the first question must be about the path joined to the base folder, and none may use the text
// as it was given.
TEST_F(Collector, AddItemReadsTheKindOfTheCombinedPath) {
  disk.attributeQueries.clear();
  ASSERT_TRUE(collector.addItem("bin\\x86"));
  ASSERT_FALSE(disk.attributeQueries.empty());
  EXPECT_EQ(disk.attributeQueries.front(), "C:\\proj\\bin\\x86");
  for (const std::string& path : disk.attributeQueries) EXPECT_NE(path, "bin\\x86");
}

// A.TXT finds the same file again, as letter case is ignored, and is named as the disk spells it.
// The failed item in between neither adds an entry nor disturbs the order.
TEST_F(Collector, KeepsEveryEntryInTheOrderFound) {
  EXPECT_TRUE(collector.addItem("a.txt"));
  EXPECT_FALSE(collector.addItem("missing"));
  EXPECT_TRUE(collector.addItem("bin\\x86"));
  EXPECT_TRUE(collector.addItem("A.TXT"));
  EXPECT_EQ(RelNamesOf(collector.getFiles()),
            (RelNames{".\\a.txt", ".\\bin\\x86\\native.dll", ".\\a.txt"}));

  const FileList list = collector.getFileList();
  EXPECT_EQ(list.len(), 3);  // a list made from a collector keeps its duplicates
  // Dropping duplicates is the work of append: of the three entries the two for a.txt become one,
  // which leaves 2.
  FileList unique;
  unique.append(list);
  EXPECT_EQ(unique.len(), 2);
}

TEST_F(Collector, HandsOutItsEntriesButNotItsSequence) {
  ASSERT_TRUE(collector.addFiles("C:\\proj\\bin\\"));
  // A copy of the sequence whose elements still point to the collector's own entries: growing it
  // leaves the collector at two, while a change made to an entry is seen by all holders.
  FileItems files = collector.getFiles();
  files.push_back(std::make_shared<FileItem>());
  EXPECT_EQ(collector.getFiles().size(), 2u);

  // List positions count from 1, so get(1) is the entry at index 0 of the sequence. The temporary
  // list shares that entry, and the mark therefore outlasts the list.
  collector.getFileList().get(1)->setMustCopy(true);
  EXPECT_TRUE(collector.getFiles()[0]->getMustCopy());
  EXPECT_EQ(collector.getFiles()[0], files[0]);
}

// The same pointer goes in twice and comes out twice: this way in neither filters nor merges.
TEST_F(Collector, AppendsASequenceAsItIs) {
  const FileItemPtr entry = std::make_shared<FileItem>();
  collector._addFiles({entry, entry});
  EXPECT_EQ(collector.getFiles(), (FileItems{entry, entry}));
}

TEST(CollectorBase, DefaultsToTheExecutablesFolder) {
  // The running program is no matter of the file system the collector reads:
  // an in-memory one has the same default.
  MemoryFileSystem disk;
  const std::string executable = platform::ExecutablePath();
  // Keeps the last backslash. Without any backslash in the path, rfind gives npos, adding 1 wraps
  // to 0 and the folder is empty, which the assertion below catches.
  const std::string folder = executable.substr(0, executable.rfind('\\') + 1);
  ASSERT_FALSE(folder.empty()) << executable;
  EXPECT_EQ(FileCollector(disk).getBaseDir(), folder);
  EXPECT_EQ(FileCollector(disk, std::nullopt, std::string("C:\\dest")).getBaseDir(), folder);
  // A base folder that is given is kept as written; no backslash is added.
  EXPECT_EQ(FileCollector(disk, std::string("C:\\proj")).getBaseDir(), "C:\\proj");
}

TEST(CollectorOnDisk, DefaultsToTheRunningExecutablesFolder) {
  const std::string executable = platform::ExecutablePath();
  ASSERT_FALSE(executable.empty());
  const std::string base = FileCollector(platform::NativeFileSystem()).getBaseDir();
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.back(), '\\');
  // Together with the next check this pins the base exactly: the executable's path begins with it,
  // and no backslash follows it, so it is the whole folder part and not some folder further up.
  EXPECT_EQ(executable.rfind(base, 0), 0u) << executable;
  EXPECT_EQ(executable.find('\\', base.size()), std::string::npos) << executable;
}

/// Puts the process into another folder for the length of a test.
class CurrentFolder {
 public:
  // The old folder is stored before the move, as members are initialised ahead of the
  // constructor's body. A failed move is not thrown but kept in _Error, so a test must ask moved()
  // before it relies on the new folder.
  explicit CurrentFolder(const std::string& libraryPath)
      : _Previous(std::filesystem::current_path()) {
    std::filesystem::current_path(platform::ToNativePath(libraryPath), _Error);
  }
  // Uses the form that reports through an error code, since an exception leaving a destructor
  // would end the program.
  ~CurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(_Previous, ignored);
  }
  bool moved() const { return !_Error; }

 private:
  std::filesystem::path _Previous;
  std::error_code _Error;
};

TEST(CollectorOnDisk, ARelativeFolderIsWalkedWhateverTheCurrentFolder) {
  platform::testing::TempFolder project;
  platform::testing::TempFolder elsewhere;
  ASSERT_TRUE(project.valid() && elsewhere.valid());
  ASSERT_TRUE(project.writeFile("content\\site.css", "body{}"));
  ASSERT_TRUE(project.writeFile("content\\img\\logo.png", "png"));
  // A trap for a lookup from the current folder: there `content` is a file, so the item would be
  // taken for a single file and the project's folder never walked.
  ASSERT_TRUE(elsewhere.writeFile("content", "a file of the same name"));

  for (const std::string& current : {elsewhere.path(), project.path()}) {
    // Restored at the end of each round, and so before the two temporary folders go out of scope.
    CurrentFolder inside(current);
    ASSERT_TRUE(inside.moved());
    FileCollector collector(platform::NativeFileSystem(), project.path());
    EXPECT_TRUE(collector.addItem("content")) << current;
    EXPECT_EQ(RelNamesOf(collector.getFiles()),
              (RelNames{".\\content\\img\\", ".\\content\\site.css", ".\\content\\img\\logo.png"}))
        << current;
  }
}

/// Where names may hold `*` and `?` (POSIX), a listed name, an assets folder
/// or a destination is a name; only a pattern matches by wildcards.
TEST(CollectorOnDisk, NamesHoldingWildcardsAreNamesOutsideAPattern) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no * or ?";
#else
  platform::testing::TempFolder folder;
  // Each name with a wildcard has neighbours that it would match as a pattern: q?.txt beside
  // qa.txt and q.txt, and the folder t? beside tx. A name wrongly read as a pattern therefore
  // brings in extra entries.
  for (const char* name : {"t?\\q?.txt", "t?\\qa.txt", "t?\\q.txt", "t?\\f*\\in.txt",
                           "t?\\.assets\\i?.png", "tx\\q?.txt"}) {
    ASSERT_TRUE(folder.writeFile(name, name));
  }
  platform::FileSystem& disk = platform::NativeFileSystem();
  // Runs one operation on a new collector based at the temporary folder, so that no expectation
  // depends on the calls before it.
  const auto collected = [&](const auto& add) {
    FileCollector collector(disk, folder.path());
    add(collector);
    return RelNamesOf(collector.getFiles());
  };
  // The text has a wildcard, so addFile first looks for a file of exactly this name. It finds one
  // and never tries the pattern, which would have added q.txt and qa.txt.
  EXPECT_EQ(collected([&](FileCollector& c) { c.addFile("q?.txt", folder.pathOf("t?\\")); }),
            (RelNames{".\\t?\\q?.txt"}));
  EXPECT_EQ(collected([&](FileCollector& c) { c.addFile("f*/in.txt", folder.pathOf("t?\\")); }),
            (RelNames{".\\t?\\f*\\in.txt"}));
  // Where no file has the name, it is a pattern.
  EXPECT_EQ(collected([&](FileCollector& c) { c.addFile("q*.txt", folder.pathOf("t?\\")); }),
            (RelNames{".\\t?\\q.txt", ".\\t?\\q?.txt", ".\\t?\\qa.txt"}));
  // addNamed asks for the attributes of the path as it stands, finds a plain folder and walks it.
  // The wildcard in its parent's name plays no part.
  EXPECT_EQ(collected([&](FileCollector& c) { c.addNamed(folder.pathOf("t?\\.assets")); }),
            (RelNames{".\\t?\\.assets\\i?.png"}));
  EXPECT_EQ(collected([&](FileCollector& c) { c.addNamed(folder.pathOf("t?\\f*")); }),
            (RelNames{".\\t?\\f*\\in.txt"}));
  // The same characters given to addItem are a pattern in both steps: `t?` takes tx as well, and
  // `q?` also matches q.txt, where `?` stands for no character.
  EXPECT_EQ(collected([&](FileCollector& c) { c.addItem("t?/q?.txt"); }),
            (RelNames{".\\t?\\q.txt", ".\\t?\\q?.txt", ".\\t?\\qa.txt", ".\\tx\\q?.txt"}));
  // A pattern's last step picks files, not the folder that bears its text.
  EXPECT_EQ(collected([&](FileCollector& c) { c.addItem("t?"); }), RelNames{});
#endif
}

TEST(CollectorOnDisk, NeverWalksALinkedFolder) {
  platform::testing::TempFolder project;
  ASSERT_TRUE(project.valid());
  ASSERT_TRUE(project.writeFile("site\\index.html", "<p/>"));
  ASSERT_TRUE(project.writeFile("shared\\lib.js", "js"));
  // The first link leads back to the project itself, so a walk that followed it would come round
  // to site again. The second leads to a sibling folder with a file that would show up if it were
  // followed.
  if (!project.makeSymlink("site\\back", "") || !project.makeSymlink("linked", "shared")) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  FileCollector collector(platform::NativeFileSystem(), project.path());
  EXPECT_FALSE(collector.addItem("linked"));
  EXPECT_TRUE(collector.addItem("site"));
  // Inside a walk the link is listed as an entry of its own, without a trailing backslash and with
  // nothing from below it.
  EXPECT_EQ(RelNamesOf(collector.getFiles()), (RelNames{".\\site\\back", ".\\site\\index.html"}));
  // Named directly, a link to a folder is neither walked nor selected as a file, so nothing is
  // added.
  EXPECT_FALSE(collector.addItem("site\\back"));
}

}  // namespace
}  // namespace deploycore
