/*
 * Checks what one file entry remembers about itself and how checkCopyRequirement decides whether
 * the file has to be copied to its destination. The early tests cover the names, listing texts,
 * write stamp and config document, which partly depend on each other: assigning a name resets the
 * path read from the drive, and a rename drops the stamp. The decision tests pair a source entry
 * with a destination entry over an in-memory disk whose files carry small integer ticks, then read
 * the outcome from getMustCopy. Times come from the entries' stamps when both have one and no
 * transform file is present, otherwise from the disk. The last test repeats the decision with real
 * files.
 */
#include "files/file_item.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "files/directory_selection.h"
#include "files/file_list.h"
#include "files/memory_file_system_test_support.h"
#include "platform/file_system.h"
#include "platform/testing/temp_folder.h"
#include "platform/xml/xml_node.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {
namespace {

using testing::MemoryFileSystem;

// Sets no write stamp, so a decision on such an entry reads its times from the disk until a test
// calls setWriteStamp. Setting the fully qualified name also sets the path on the drive, so both
// start out equal.
FileItemPtr Entry(const std::string& fqName, const std::string& attr = "A") {
  auto entry = std::make_shared<FileItem>();
  entry->setAttr(attr);
  entry->setFQName(fqName);
  return entry;
}

// Only a text made up wholly of white space counts as blank. Other text goes in untrimmed, so "
// release" keeps its leading space and gives ".config. release.deploy".
TEST(ConfigDeployExtension, NamesTheTransformOfAConfiguration) {
  const struct {
    std::string configuration;
    std::string expected;
  } cases[] = {
      {"", ".config.deploy"},
      {" ", ".config.deploy"},  // blank counts as no configuration
      {" \t\r\n", ".config.deploy"},
      {"release", ".config.release.deploy"},
      {"Release", ".config.Release.deploy"},  // used unchanged
      {" release", ".config. release.deploy"},
  };
  for (const auto& c : cases) {
    // The input is printed in quotes so that the blank rows can be told apart when one fails.
    EXPECT_EQ(ConfigDeployExtension(c.configuration), c.expected) << '"' << c.configuration << '"';
  }
}

// What counts is the text from the last dot of the last path part. "a.b.config" passes, while in
// "C:\\x.config\\y" the dot belongs to a folder. Spaces are kept, so "web .config" passes but
// "web. config", whose extension is ". config", does not.
TEST(HasConfigExtension, IsTheLowerCasedExtensionTest) {
  const struct {
    std::string path;
    bool expected;
  } cases[] = {
      {"C:\\proj\\web.config", true},
      {"C:\\proj\\WEB.CONFIG", true},
      {"C:\\proj\\web.Config", true},
      {"web.config", true},
      {".config", true},
      {"C:\\proj\\web .config", true},
      {"C:\\proj\\web.config.bak", false},
      {"C:\\proj\\web.con fig", false},
      {"C:\\proj\\webconfig", false},
      {"C:\\x.config\\y", false},
      {"C:\\x.config\\", false},
      {"C:\\x\\a.b.config", true},
      {"config", false},
      {"", false},
      {"C:\\proj\\web. config", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasConfigExtension(c.path), c.expected) << c.path;
    // Holds the function to its plain definition as well as to the table, so an implementation
    // that avoids building the lower-cased string still has to agree with it on these rows.
    EXPECT_EQ(HasConfigExtension(c.path), ToLower(PathExtension(c.path)) == ".config") << c.path;
  }
}

// The flag is false both before a decision and after a decision not to copy, so it cannot tell a
// caller whether checkCopyRequirement has run.
TEST(FileItem, StartsUndecidedAndNameless) {
  const FileItem entry;
  EXPECT_FALSE(entry.getMustCopy());
  EXPECT_EQ(entry.getConfigData(), nullptr);
  EXPECT_EQ(entry.getFQName(), "");
  EXPECT_EQ(entry.getFileOnDrive(), "");
}

/// True when a list of `entry` finds it under `spelling` of a fully qualified
/// name: lists find an entry by its name in any letter case.
bool FoundAs(const FileItemPtr& entry, const std::string& spelling) {
  // Builds a new list on each call, so its index is made from the entry's present name. A list
  // kept across a rename would break the rule that names stay fixed while a list holds the entry.
  return FileList(FileItems{entry}).findFQName(spelling);
}

TEST(FileItem, AssigningTheNameResetsFileOnDriveAndTheLookUp) {
  const FileItemPtr entry = std::make_shared<FileItem>();
  entry->setFQName("C:\\Proj\\Web.Config");
  EXPECT_EQ(entry->getFileOnDrive(), "C:\\Proj\\Web.Config");
  EXPECT_TRUE(FoundAs(entry, "c:\\proj\\web.config"));
  EXPECT_TRUE(FoundAs(entry, "C:\\PROJ\\WEB.CONFIG"));

  // Redirects only the path that is read. The entry keeps its identity, so lists go on finding it
  // by its fully qualified name and not by the temporary path.
  entry->changeFileOnDrive("C:\\tmp\\web.config.xml");
  EXPECT_EQ(entry->getFQName(), "C:\\Proj\\Web.Config");
  EXPECT_EQ(entry->getFileOnDrive(), "C:\\tmp\\web.config.xml");
  EXPECT_FALSE(FoundAs(entry, "C:\\tmp\\web.config.xml"));

  // A new name drops the redirection made above: the path on the drive becomes the new name, and
  // the old name no longer finds the entry.
  entry->setFQName("C:\\proj\\app.config");
  EXPECT_EQ(entry->getFileOnDrive(), "C:\\proj\\app.config");
  EXPECT_TRUE(FoundAs(entry, "C:\\Proj\\App.config"));
  EXPECT_FALSE(FoundAs(entry, "C:\\Proj\\Web.Config"));
}

TEST(FileItem, RenameExtensionChangesBothNamesThroughTheAssignment) {
  const FileItemPtr entry = std::make_shared<FileItem>();
  entry->setRelName(".\\cfg\\web.config");
  entry->setFQName("C:\\proj\\cfg\\web.config");
  // Puts an unrelated path in place to show that the rename does not keep it: afterwards the path
  // on the drive is the renamed fully qualified name, not something under C:\elsewhere.
  entry->changeFileOnDrive("C:\\elsewhere\\x");
  entry->renameExtension(".xml");
  EXPECT_EQ(entry->RelName(), ".\\cfg\\web.xml");
  EXPECT_EQ(entry->getFQName(), "C:\\proj\\cfg\\web.xml");
  EXPECT_EQ(entry->getFileOnDrive(), "C:\\proj\\cfg\\web.xml");
  EXPECT_TRUE(FoundAs(entry, "C:\\PROJ\\CFG\\WEB.XML"));
  EXPECT_FALSE(FoundAs(entry, "C:\\proj\\cfg\\web.config"));
}

TEST(FileItem, CloneIsAShallowCopyOfItsOwn) {
  FileItemPtr entry = Entry("C:\\proj\\web.config");
  entry->setName("web.config");
  entry->setRelName(".\\web.config");
  entry->setWriteDateAndTime("2024-01-02", "03:04:05");
  entry->setMustCopy(true);
  entry->changeFileOnDrive("C:\\tmp\\t.config");
  entry->setConfigData(std::make_shared<platform::XmlNode>());

  const FileItemPtr copy = entry->clone();
  // Compares the pointers: the clone has to be a separate object, or the changes made to it below
  // would show in the original.
  ASSERT_NE(copy, entry);
  EXPECT_TRUE(copy->getMustCopy());
  // The document itself is shared, not duplicated, so a change made inside it through one entry is
  // seen through the other.
  EXPECT_EQ(copy->getConfigData(), entry->getConfigData());
  EXPECT_EQ(copy->Name(), "web.config");
  EXPECT_EQ(copy->RelName(), ".\\web.config");
  EXPECT_EQ(copy->WriteDate(), "2024-01-02");
  EXPECT_EQ(copy->WriteTime(), "03:04:05");
  EXPECT_EQ(copy->Attr(), "A");
  EXPECT_EQ(copy->getFQName(), "C:\\proj\\web.config");
  EXPECT_EQ(copy->getFileOnDrive(), "C:\\tmp\\t.config");
  EXPECT_TRUE(FoundAs(copy, "c:\\PROJ\\web.CONFIG"));

  // Changing the flag and the name of the copy must leave the original alone, including its
  // redirected path, which setFQName resets on the copy only.
  copy->setMustCopy(false);
  copy->setFQName("C:\\other");
  EXPECT_TRUE(entry->getMustCopy());
  EXPECT_EQ(entry->getFQName(), "C:\\proj\\web.config");
  EXPECT_EQ(entry->getFileOnDrive(), "C:\\tmp\\t.config");

  // A document (and its time) given to the copy stays the copy's own.
  const auto document = entry->getConfigData();
  copy->setConfigData(std::make_shared<platform::XmlNode>(), "C:\\proj\\web.config.deploy");
  EXPECT_EQ(entry->getConfigData(), document);
  // The original's document was set without a second argument, so this text is empty and must not
  // pick up the path given to the copy.
  EXPECT_EQ(entry->getConfigTimeOf(), "");
  EXPECT_EQ(copy->getConfigTimeOf(), "C:\\proj\\web.config.deploy");
  EXPECT_NE(copy->getConfigData(), document);
}

TEST(FileItem, ANamedEntryReadsItsNamesFromItsFolder) {
  // Both folder names end in a backslash, so an entry's own name can be put straight after them.
  // The two entries below share this one object instead of each holding full paths.
  const auto folder =
      std::make_shared<const FolderNames>(FolderNames{"C:\\proj\\bin\\", ".\\bin\\"});
  FileItem file;
  file.setName("app.dll").nameIn(folder, false);
  FileItem sub;
  sub.setName("sub").nameIn(folder, true);
  EXPECT_EQ(file.getFQName(), "C:\\proj\\bin\\app.dll");
  EXPECT_EQ(file.RelName(), ".\\bin\\app.dll");
  EXPECT_EQ(file.getFileOnDrive(), "C:\\proj\\bin\\app.dll");
  EXPECT_EQ(sub.getFQName(), "C:\\proj\\bin\\sub\\");
  EXPECT_EQ(sub.RelName(), ".\\bin\\sub\\");
  EXPECT_EQ(sub.Name(), "sub");

  // A name assigned outright wins over the folder's, for that entry only.
  const FileItemPtr copy = file.clone();
  file.setRelName(".\\elsewhere\\app.dll");
  EXPECT_EQ(file.RelName(), ".\\elsewhere\\app.dll");
  EXPECT_EQ(file.getFQName(), "C:\\proj\\bin\\app.dll");
  EXPECT_EQ(copy->RelName(), ".\\bin\\app.dll");
  // Swaps the extension in both built names but leaves Name() at "app.dll". The shared folder
  // names must not change with it, which the check of `sub` at the end confirms.
  copy->renameExtension(".txt");
  EXPECT_EQ(copy->RelName(), ".\\bin\\app.txt");
  EXPECT_EQ(copy->getFQName(), "C:\\proj\\bin\\app.txt");
  EXPECT_EQ(copy->Name(), "app.dll");
  EXPECT_EQ(sub.getFQName(), "C:\\proj\\bin\\sub\\");
}

// Dates and times come back character for character even when they are malformed. Attribute
// letters are normalised instead: unknown ones are dropped and the rest put in a fixed order, so
// "ARHSLXYZ" reads back as "RHSAL".
TEST(FileItem, KeepsTheListingTextsAsGivenWhetherTheyPackOrNot) {
  const struct {
    std::string letters;
    std::string date;
    std::string time;
    std::string shown;  ///< the letters Attr gives back: the attributes, in their order
  } cases[] = {
      {"", "", "", ""},
      {"D", "2024-01-02", "03:04:05", "D"},
      {"RHSAL", "1969-12-31", "23:59:59", "RHSAL"},
      {"DRHSAL", "0000-00-00", "00:00:00", "DRHSAL"},  // more letters than any listing gives
      {"ARHSLXYZ", "2024-1-2", "3:04:05", "RHSAL"},    // not of the listing's form
      {"A", "yesterday", "noon", "A"},
      {"A", "2024-01-0x", "03:04:05 ", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters + " " + c.date + " " + c.time);
    FileItem entry;
    entry.setAttr(c.letters).setWriteDateAndTime(c.date, c.time);
    EXPECT_EQ(entry.Attr(), c.shown);
    // Compares with the set made from the normalised letters, so dropped letters such as X, Y and
    // Z must leave no trace in the attributes either.
    EXPECT_EQ(entry.getAttributes(), platform::FileAttributes::FromLetters(c.shown));
    EXPECT_EQ(entry.WriteDate(), c.date);
    EXPECT_EQ(entry.WriteTime(), c.time);
    // Cloned before the entry gets new texts, so the last two checks can show that the copy does
    // not depend on the original's storage, including for texts that do not pack.
    const FileItemPtr copy = entry.clone();
    EXPECT_EQ(copy->Attr(), c.shown);
    EXPECT_EQ(copy->WriteDate(), c.date);
    // Set again to texts that pack: nothing of the earlier ones stays.
    entry.setAttr("A").setWriteDateAndTime("2001-02-03", "04:05:06");
    EXPECT_EQ(entry.Attr(), "A");
    EXPECT_EQ(entry.WriteDate(), "2001-02-03");
    EXPECT_EQ(entry.WriteTime(), "04:05:06");
    EXPECT_EQ(copy->Attr(), c.shown);
    EXPECT_EQ(copy->WriteTime(), c.time);
  }
}

TEST(FileItem, FileOnDriveMayBeChangedToAnyPathAndBackToTheName) {
  FileItem entry;
  entry.setFQName("C:\\proj\\a.txt");
  // An empty path is a value of its own here. It must not be taken for "not changed" and fall back
  // to the name.
  entry.changeFileOnDrive("");
  EXPECT_EQ(entry.getFileOnDrive(), "");
  // A path equal to the name must not stick as a separate setting: the next setFQName moves both
  // on to b.txt.
  entry.changeFileOnDrive("C:\\proj\\a.txt");
  EXPECT_EQ(entry.getFileOnDrive(), "C:\\proj\\a.txt");
  entry.setFQName("C:\\proj\\b.txt");
  EXPECT_EQ(entry.getFileOnDrive(), "C:\\proj\\b.txt");

  // The merged document and FileOnDrive are set apart from each other.
  const auto document = std::make_shared<platform::XmlNode>();
  entry.changeFileOnDrive("C:\\tmp\\b.xml");
  entry.setConfigData(document, "C:\\proj\\b.txt");
  EXPECT_EQ(entry.getFileOnDrive(), "C:\\tmp\\b.xml");
  // The new name resets the path on the drive, but the document and the path it was set with stay,
  // so that path still says b.txt.
  entry.setFQName("C:\\proj\\c.txt");
  EXPECT_EQ(entry.getFileOnDrive(), "C:\\proj\\c.txt");
  EXPECT_EQ(entry.getConfigData(), document);
  EXPECT_EQ(entry.getConfigTimeOf(), "C:\\proj\\b.txt");
  // Clearing the document also clears its path, because the second argument is left out.
  entry.setConfigData(nullptr);
  EXPECT_EQ(entry.getConfigData(), nullptr);
  EXPECT_EQ(entry.getConfigTimeOf(), "");
}

/// One row of the copy decision: the source (its name and last-write tick),
/// the destination copy's tick (absent: none), the transform files present
/// with their ticks, the configuration name, and the decision.
struct CopyCase {
  // Printed with a failed check to identify the row.
  const char* what;
  std::string source;
  // A first letter D makes the loop set up a folder instead of a file.
  std::string attr;
  std::optional<int> destination;
  // The keys are bare file names, which the loop places beside the source in C:\proj.
  std::map<std::string, int> transforms;
  std::string configuration;
  bool expected;
};

// The rows follow one rule for files: copy when there is no destination, or when its tick differs
// in either direction from the newest input. The inputs are the source and, for a .config file,
// the transform of the chosen configuration. With source 10 and transform 11 a copy at 11 is
// current; with transform 9 a copy at 11 is not, since the newest input is then 10.
TEST(FileItem, CopyDecisionTable) {
  const int src = 10;  // the source's tick in every row
  const CopyCase cases[] = {
      {"folder", "bin", "D", std::nullopt, {}, "", false},
      {"folder with an older copy", "bin", "D", 1, {}, "", false},
      {"no destination copy", "a.dll", "A", std::nullopt, {}, "", true},
      {"no destination copy of an old file", "a.dll", "RA", std::nullopt, {}, "", true},
      {"destination older", "a.dll", "A", 9, {}, "", true},
      {"equal times", "a.dll", "A", 10, {}, "", false},
      {"destination newer: the source was rolled back", "a.dll", "A", 11, {}, "", true},
      {"config, no transform", "web.config", "A", 10, {}, "", false},
      {"config, newer transform", "web.config", "A", 10, {{"web.config.deploy", 11}}, "", true},
      {"config, transform as old as the copy",
       "web.config",
       "A",
       10,
       {{"web.config.deploy", 10}},
       "",
       false},
      // A merged copy takes the time of its newer input.
      {"merged copy as old as the newer transform",
       "web.config",
       "A",
       11,
       {{"web.config.deploy", 11}},
       "",
       false},
      {"merged copy as old as the newer config",
       "web.config",
       "A",
       10,
       {{"web.config.deploy", 9}},
       "",
       false},
      {"transform rolled back", "web.config", "A", 12, {{"web.config.deploy", 11}}, "", true},
      {"config rolled back below its older transform",
       "web.config",
       "A",
       11,
       {{"web.config.deploy", 9}},
       "",
       true},
      {"upper-case config", "WEB.CONFIG", "A", 10, {{"web.config.deploy", 11}}, "", true},
      {"not a config",
       "web.config.bak",
       "A",
       10,
       {{"web.config.deploy", 11}, {"web.config.config.deploy", 11}},
       "",
       false},
      {"configuration's transform newer",
       "web.config",
       "A",
       10,
       {{"web.config.release.deploy", 11}},
       "release",
       true},
      {"only the plain transform with a configuration",
       "web.config",
       "A",
       10,
       {{"web.config.deploy", 11}},
       "release",
       false},
      {"configuration's transform older",
       "web.config",
       "A",
       10,
       {{"web.config.release.deploy", 9}, {"web.config.deploy", 11}},
       "release",
       false},
      {"blank configuration uses the plain transform",
       "web.config",
       "A",
       10,
       {{"web.config.deploy", 11}},
       "  ",
       true},
      {"blank configuration ignores a blank-named transform",
       "web.config",
       "A",
       10,
       {{"web.config.  .deploy", 11}},
       "  ",
       false},
  };
  // Once with entries whose times are read from the disk, once with entries
  // that carry their listed stamps. The listed source is then missing from
  // the disk (unless a transform file makes the disk decide), so a decision
  // that read its time there would copy.
  for (const bool listed : {false, true}) {
    for (const CopyCase& c : cases) {
      MemoryFileSystem disk;
      const std::string source = "C:\\proj\\" + c.source;
      const std::string target = "C:\\proj\\.deploy\\default\\x86\\" + c.source;
      if (c.attr[0] == 'D') {
        disk.addFolder(source, c.attr);
      } else if (!listed || !c.transforms.empty()) {
        // A transform file is not listed: beside one the times are read from the disk.
        disk.addFile(source, src, c.attr);
      }
      // Without a destination tick no file is added here, and the call below gets nullptr instead
      // of an entry.
      if (c.destination) disk.addFile(target, *c.destination);
      for (const auto& [name, tick] : c.transforms) disk.addFile("C:\\proj\\" + name, tick);

      // A folder's entry name ends in a backslash, while the path given to addFolder does not.
      const FileItemPtr entry = Entry(c.attr[0] == 'D' ? source + "\\" : source, c.attr);
      const FileItemPtr destination = Entry(target);
      if (listed) {
        entry->setWriteStamp(src);
        // The "equal times" row shows the effect: both stamps are 10, so the answer is false
        // although the source is not on the disk. Reading the disk there would fail and give true.
        if (c.destination) destination->setWriteStamp(*c.destination);
      }
      // The call returns the entry itself, so calls can be chained. The outcome is left in the
      // flag.
      FileItem& result = entry->checkCopyRequirement(
          disk, c.destination ? destination.get() : nullptr, c.configuration);
      EXPECT_EQ(&result, entry.get()) << c.what;
      EXPECT_EQ(entry->getMustCopy(), c.expected) << c.what << (listed ? " (listed)" : "");
    }
  }
}

TEST(FileItem, ALinkInTheDestinationIsNeverUpToDate) {
  // The destination's entry has the source's time: only a plain file stands
  // for an up-to-date copy; a link (to a file, a folder, or nothing) is
  // replaced by the file, whatever the time of what it leads to.
  for (const std::string attr : {"A", "RA", "AL", "DL"}) {
    MemoryFileSystem disk;
    disk.addFile("C:\\proj\\a.dll", 10);
    disk.addFile("C:\\proj\\.deploy\\default\\x86\\a.dll", 10);
    const FileItemPtr entry = Entry("C:\\proj\\a.dll", "A");
    const FileItemPtr destination = Entry("C:\\proj\\.deploy\\default\\x86\\a.dll", attr);
    // Stamps and disk times are all 10, so a copy can only be asked for because of the L among the
    // destination's letters.
    entry->setWriteStamp(10);
    destination->setWriteStamp(10);
    entry->checkCopyRequirement(disk, destination.get(), "");
    // True for "AL" and "DL", false for "A" and "RA": being read-only does not make a copy out of
    // date.
    EXPECT_EQ(entry->getMustCopy(), attr.find('L') != std::string::npos) << attr;
  }
}

TEST(FileItem, WithoutBothStampsBothTimesAreReadFromTheDisk) {
  MemoryFileSystem disk;
  disk.addFile("C:\\proj\\a.dll", 7);
  disk.addFile("C:\\dest\\a.dll", 7);
  // Each round leaves one entry without a stamp. Mixing the stamp with a disk time would compare 9
  // with 7, or 7 with 1, and ask for a copy. Read from the disk, both are 7 and nothing is copied.
  for (const bool stampOnSource : {false, true}) {
    FileItemPtr entry = Entry("C:\\proj\\a.dll");
    const FileItemPtr destination = Entry("C:\\dest\\a.dll");
    // The one stamp says another time; the disk, which decides, says the same.
    (stampOnSource ? entry : destination)->setWriteStamp(stampOnSource ? 9 : 1);
    entry->checkCopyRequirement(disk, destination.get(), "");
    EXPECT_FALSE(entry->getMustCopy()) << (stampOnSource ? "source" : "destination");
  }
}

TEST(FileItem, TheStampFollowsTheEntryButNotARename) {
  FileItemPtr entry = Entry("C:\\proj\\web.config");
  entry->setWriteStamp(42);
  // A clone stands for the same file, so the time listed for it still holds.
  EXPECT_EQ(entry->clone()->getWriteStamp(), 42);
  // After the rename the stamp would describe the file of the old name. With it gone, a decision
  // goes to the disk for the time.
  entry->renameExtension(".xml");
  EXPECT_EQ(entry->getWriteStamp(), std::nullopt) << "the new name is another file";
}

TEST(FileItem, AFolderKeepsAnEarlierDecision) {
  MemoryFileSystem disk;
  FileItemPtr folder = Entry("C:\\proj\\bin\\", "D");
  folder->setMustCopy(true);
  // For a folder the call leaves the flag as it was, so a true set beforehand survives. The table
  // above shows the other half: a folder never marked stays false.
  folder->checkCopyRequirement(disk, nullptr, "");
  EXPECT_TRUE(folder->getMustCopy());
}

TEST(FileItem, ADecisionIsRemadeFromScratch) {
  MemoryFileSystem disk;
  disk.addFile("C:\\proj\\a.dll", 5);
  disk.addFile("C:\\dest\\a.dll", 5);
  FileItemPtr entry = Entry("C:\\proj\\a.dll");
  // Unlike a folder, a file must not keep an earlier answer. The ticks are equal at 5, so the
  // stale true has to become false.
  entry->setMustCopy(true);
  const FileItemPtr destination = Entry("C:\\dest\\a.dll");
  entry->checkCopyRequirement(disk, destination.get(), "");
  EXPECT_FALSE(entry->getMustCopy());
}

TEST(FileItem, AnUnreadableSourceIsCopied) {
  MemoryFileSystem disk;  // neither file exists: the times cannot be compared
  FileItemPtr entry = Entry("C:\\proj\\a.dll");
  const FileItemPtr destination = Entry("C:\\dest\\a.dll");
  // The destination entry is not null, so the copy is asked for because the times cannot be read
  // and not because there is no destination. When in doubt, the file is copied.
  entry->checkCopyRequirement(disk, destination.get(), "");
  EXPECT_TRUE(entry->getMustCopy());
}

TEST(FileItemOnDisk, DecidesFromRealWriteTimes) {
  platform::testing::TempFolder folder;
  platform::FileSystem& disk = platform::NativeFileSystem();
  ASSERT_TRUE(folder.valid());
  using std::chrono::hours;
  ASSERT_TRUE(folder.writeFile("src\\a.dll", "new"));
  ASSERT_TRUE(folder.writeFile("dst\\a.dll", "old"));
  // Differences of whole hours keep the result independent of how finely the file system stores
  // times.
  ASSERT_TRUE(folder.setWriteTime("dst\\a.dll", -hours(2)));
  ASSERT_TRUE(folder.writeFile("src\\same.dll", "x"));
  ASSERT_TRUE(folder.writeFile("dst\\same.dll", "x"));
  // Takes the time over exactly. Two files written one after the other can differ slightly, and
  // any difference means copy.
  ASSERT_TRUE(folder.copyWriteTime("src\\same.dll", "dst\\same.dll"));
  ASSERT_TRUE(folder.writeFile("src\\web.config", "<c/>"));
  ASSERT_TRUE(folder.writeFile("dst\\web.config", "<c/>"));
  // The source is three hours old and the copy two, so without a transform the copy is newer than
  // its source, which counts as a rollback. The debug transform written next is newer than both.
  ASSERT_TRUE(folder.setWriteTime("src\\web.config", -hours(3)));
  ASSERT_TRUE(folder.setWriteTime("dst\\web.config", -hours(2)));
  ASSERT_TRUE(folder.writeFile("src\\web.config.debug.deploy", "<c/>"));
  ASSERT_TRUE(folder.writeFile("src\\merged.config", "<c/>"));
  ASSERT_TRUE(folder.writeFile("src\\merged.config.debug.deploy", "<c/>"));
  ASSERT_TRUE(folder.writeFile("dst\\merged.config", "<c/>"));
  ASSERT_TRUE(folder.setWriteTime("src\\merged.config", -hours(3)));
  ASSERT_TRUE(folder.setWriteTime("src\\merged.config.debug.deploy", -hours(1)));
  // The inputs are three hours and one hour old. The copy gets exactly the time of the newer one,
  // the transform, which is what marks it as current.
  ASSERT_TRUE(folder.copyWriteTime("src\\merged.config.debug.deploy", "dst\\merged.config"));

  const struct {
    std::string name;
    std::string configuration;
    bool expected;
  } cases[] = {
      {"a.dll", "", true},
      {"same.dll", "", false},
      {"web.config", "", true},           // no web.config.deploy; the source rolled back
      {"web.config", "debug", true},      // its transform is newer than the copy
      {"merged.config", "debug", false},  // the copy has the time of its newer input
  };
  for (const auto& c : cases) {
    // Entries built by name carry no stamps, so this first decision reads the real write times.
    FileItemPtr entry = Entry(folder.pathOf("src\\" + c.name));
    const FileItemPtr destination = Entry(folder.pathOf("dst\\" + c.name));
    entry->checkCopyRequirement(disk, destination.get(), c.configuration);
    EXPECT_EQ(entry->getMustCopy(), c.expected) << c.name << " " << c.configuration;

    // The same entries as a listing gives them, with their listed stamps.
    const FileItems listed = SelectFile(disk, folder.pathOf("src\\" + c.name), folder.path());
    const FileItems listedCopy = SelectFile(disk, folder.pathOf("dst\\" + c.name), folder.path());
    // Each path must give exactly one entry before index 0 is used below.
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listedCopy.size(), 1u);
    // Without both stamps the second decision would quietly read the disk again and only repeat
    // the first check.
    ASSERT_TRUE(listed[0]->getWriteStamp() && listedCopy[0]->getWriteStamp()) << c.name;
    listed[0]->checkCopyRequirement(disk, listedCopy[0].get(), c.configuration);
    EXPECT_EQ(listed[0]->getMustCopy(), c.expected)
        << c.name << " " << c.configuration << " (listed)";
  }
}

}  // namespace
}  // namespace deploycore
