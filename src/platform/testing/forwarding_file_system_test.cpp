/*
 * Checks that file system decorators hand calls on unchanged, using a recording file system as the
 * inner one. Calls() holds a table of operations with fixed arguments, each turning its answer
 * into text. The first test runs an entry directly on one recorder and through a decorator on
 * another, then compares the answers and the last recorded calls. The second runs a dry run over
 * the recorder and checks that its changing operations never arrive there under their own name.
 * The names in the table tie the parts together: the recorder's notes begin with them, and both
 * tests select entries by them.
 */
#include "platform/forwarding_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dry_run_file_system.h"
#include "platform/durable_file_system.h"
#include "platform/testing/case_folding_file_system.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/switchable_file_system.h"

namespace platform::testing {
namespace {

/// A file system that records every call, by name and arguments, and answers
/// each with a value of its own, so that a call a decorator passes on shows
/// both in the record and in what the decorator gives back.
class RecordingFileSystem : public FileSystem {
 public:
  /// Noted by the const calls too.
  mutable std::vector<std::string> calls;

  // Fills the out parameter as well as the rows, so a decorator that drops the gaps gives a
  // different text: the table's entry ends in "7,1" for the error and the one unnamable name.
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override {
    // A missing selection is noted as "-", which keeps it apart from an empty one.
    note("listDirectory " + mask + " " + selection.value_or("-"));
    gaps.error = 7;
    gaps.unnamable = {"a\\b"};
    DirectoryRow row;
    row.name = "listed";
    row.size = 3;
    row.attributes = FileAttributes(FileAttributes::Folder) | FileAttributes::Link;
    return {row};
  }
  // The attributes differ from those of the listed row and of entryRow, so an answer taken from
  // the wrong call shows.
  FileAttributes attributes(const std::string& path) override {
    note("attributes " + path);
    return FileAttributes(FileAttributes::ReadOnly) | FileAttributes::Archive;
  }
  std::optional<DirectoryRow> entryRow(const std::string& path) override {
    note("entryRow " + path);
    DirectoryRow row;
    row.name = "entry";
    row.size = 5;
    row.attributes = FileAttributes::Hidden;
    return row;
  }
  bool fileExists(const std::string& path) override { return note("fileExists " + path); }
  int compareWriteTimes(const std::string& first, const std::string& second) override {
    note("compareWriteTimes " + first + " " + second);
    // Differs from 1, the answer for a failed comparison, so a decorator's own failure value
    // cannot pass for this one.
    return -1;
  }
  bool createDirectory(const std::string& path) override { return note("createDirectory " + path); }
  bool removeDirectory(const std::string& path) override { return note("removeDirectory " + path); }
  bool deleteFile(const std::string& path) override { return note("deleteFile " + path); }
  std::optional<std::string> readFile(const std::string& path) override {
    note("readFile " + path);
    // Puts the path into the answer, so a changed path shows in the returned text as well as in
    // the record.
    return "bytes of " + path;
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    return note("writeFile " + path + " " + std::string(bytes));
  }
  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return note("writeNewFile " + path + " " + std::string(bytes));
  }
  std::optional<CopiedFile> copyFile(const std::string& source,
                                     const std::string& target) override {
    note("copyFile " + source + " " + target);
    // The numbers differ from those of copyToNewFile, so a decorator that swaps the two kinds of
    // copy is caught by its answer too.
    return CopiedFile{{1, 2}, {3, 4}, 42};
  }
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    note("copyToNewFile " + source + " " + target);
    return CopiedFile{{5, 6}, {7, 8}, 43};
  }
  bool readAhead(const std::string& path) override { return note("readAhead " + path); }
  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    return note("moveFileReplacing " + source + " " + target);
  }
  bool copyWriteTime(const std::string& model, const std::string& target) override {
    return note("copyWriteTime " + model + " " + target);
  }
  bool flushFile(const std::string& path) override { return note("flushFile " + path); }
  bool flushFolder(const std::string& path) override { return note("flushFolder " + path); }
  Confinement confine(const std::string& folder) override {
    note("confine " + folder);
    return _Confinement;
  }
  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override {
    note("tryLockFile " + path);
    // Reports a busy file with no lock, the opposite of the dry run's own answer "locked", so the
    // tests can tell whose answer came back.
    busy = true;
    return nullptr;
  }
  std::uint32_t lastError() override {
    // Queries are noted like operations, so a decorator that asks for the error after a call would
    // no longer end its record with that call.
    note("lastError");
    return 4711;
  }
  std::string errorText(std::uint32_t code) override {
    note("errorText " + std::to_string(code));
    return "text of " + std::to_string(code);
  }
  bool namesIgnoreCase() const override { return note("namesIgnoreCase"); }
  bool concurrentSafe() const override { return note("concurrentSafe"); }

 private:
  // Returns true so that the bool operations can note and answer in one expression; the table
  // shows that as "1". It is const for the two const queries and therefore needs the mutable
  // vector. It takes no lock, so a recorder serves one thread at a time.
  bool note(std::string call) const {
    calls.push_back(std::move(call));
    return true;
  }
  // Any non-null pointer will do: the table's entry tests it for null and gives "confined".
  Confinement _Confinement = std::make_shared<int>(1);
};

std::string RowText(const DirectoryRow& row) {
  return row.name + "/" + std::to_string(row.size) + "/" + row.attributes.letters();
}

// Compares the two sizes and the byte count; the rest of the opened and read states does not enter
// the text.
std::string CopiedText(const std::optional<CopiedFile>& copied) {
  if (!copied) return "none";
  return std::to_string(copied->opened.size) + "," + std::to_string(copied->read.size) + "," +
         std::to_string(copied->bytes);
}

/// One call on a file system, with what it gave back as text.
struct Call {
  // Must be spelled like the method's name in the recorder's notes, because the tests look it up
  // in the changed sets and search the record for it.
  std::string name;
  // Takes the interface, so the same closure runs on the bare recorder and on any decorator over
  // it.
  std::function<std::string(FileSystem&)> run;
};

const std::vector<Call>& Calls() {
  // Built once, on first use. A new operation of the interface needs an entry here and a noting
  // override in the recorder to be covered by the first test.
  static const std::vector<Call> calls = {
      {"listDirectory",
       [](FileSystem& fs) {
         // The gaps come back through a parameter, so they are appended to the text; comparing the
         // rows alone would not notice a decorator that loses them.
         ListingGaps gaps;
         std::string text;
         for (const DirectoryRow& row : fs.listDirectory("\\r\\*.dll", std::string("D"), gaps)) {
           text += RowText(row) + ";";
         }
         return text + std::to_string(gaps.error) + "," + std::to_string(gaps.unnamable.size());
       }},
      {"attributes", [](FileSystem& fs) { return fs.attributes("\\r\\a.dll").letters(); }},
      {"entryRow",
       [](FileSystem& fs) {
         const std::optional<DirectoryRow> row = fs.entryRow("\\r\\a.dll");
         return row ? RowText(*row) : "none";
       }},
      {"fileExists", [](FileSystem& fs) { return std::to_string(fs.fileExists("\\r\\a.dll")); }},
      {"compareWriteTimes",
       [](FileSystem& fs) { return std::to_string(fs.compareWriteTimes("\\r\\a", "\\r\\b")); }},
      {"createDirectory",
       [](FileSystem& fs) { return std::to_string(fs.createDirectory("\\r\\new")); }},
      {"removeDirectory",
       [](FileSystem& fs) { return std::to_string(fs.removeDirectory("\\r\\old")); }},
      {"deleteFile", [](FileSystem& fs) { return std::to_string(fs.deleteFile("\\r\\a.dll")); }},
      {"readFile", [](FileSystem& fs) { return fs.readFile("\\r\\a.txt").value_or("none"); }},
      {"writeFile",
       [](FileSystem& fs) { return std::to_string(fs.writeFile("\\r\\w.txt", "one")); }},
      {"writeNewFile",
       [](FileSystem& fs) { return std::to_string(fs.writeNewFile("\\r\\n.txt", "two")); }},
      {"copyFile",
       [](FileSystem& fs) { return CopiedText(fs.copyFile("\\r\\a.dll", "\\d\\a.dll")); }},
      {"copyToNewFile",
       [](FileSystem& fs) { return CopiedText(fs.copyToNewFile("\\r\\a.dll", "\\d\\t.tmp")); }},
      {"readAhead", [](FileSystem& fs) { return std::to_string(fs.readAhead("\\r\\a.dll")); }},
      {"moveFileReplacing",
       [](FileSystem& fs) { return std::to_string(fs.moveFileReplacing("\\d\\t", "\\d\\a")); }},
      {"copyWriteTime",
       [](FileSystem& fs) { return std::to_string(fs.copyWriteTime("\\r\\a", "\\d\\a")); }},
      {"flushFile", [](FileSystem& fs) { return std::to_string(fs.flushFile("\\d\\a")); }},
      {"flushFolder", [](FileSystem& fs) { return std::to_string(fs.flushFolder("\\d")); }},
      {"confine",
       [](FileSystem& fs) { return std::string(fs.confine("\\r") ? "confined" : "open"); }},
      {"tryLockFile",
       [](FileSystem& fs) {
         // Starts as false, so ", busy" appears only if the call sets it. The lock is held until
         // the lambda returns and is then released.
         bool busy = false;
         const std::unique_ptr<FileLock> lock = fs.tryLockFile("\\r\\.lock", busy);
         return std::string(lock ? "locked" : "not locked") + (busy ? ", busy" : "");
       }},
      {"lastError", [](FileSystem& fs) { return std::to_string(fs.lastError()); }},
      {"errorText", [](FileSystem& fs) { return fs.errorText(5); }},
      {"namesIgnoreCase", [](FileSystem& fs) { return std::to_string(fs.namesIgnoreCase()); }},
      {"concurrentSafe", [](FileSystem& fs) { return std::to_string(fs.concurrentSafe()); }},
  };
  return calls;
}

/// A decorator over a recording file system, and the calls it changes.
struct Decorator {
  std::string name;
  // The decorator works on the given inner system by reference, so the inner one must live longer.
  std::function<std::unique_ptr<FileSystem>(FileSystem& inner)> make;
  // Names from Calls() that the first test skips for this decorator; an empty set means the whole
  // table is checked.
  std::set<std::string> changed;
};

TEST(ForwardingFileSystem, EveryDecoratorPassesOnWhatItDoesNotChange) {
  // With nothing pretended yet, a dry run reads from the disk; it passes on
  // no change, and its own answers are ADryRunPassesNoChangeOn's.
  const std::set<std::string> pretended = {
      "createDirectory", "removeDirectory", "deleteFile",  "writeFile",         "writeNewFile",
      "copyFile",        "copyToNewFile",   "readAhead",   "moveFileReplacing", "copyWriteTime",
      "flushFile",       "flushFolder",     "tryLockFile", "concurrentSafe"};
  // The fault injecting entry has no faults set, so it too must act as a plain forwarder. A new
  // decorator is covered by adding it here with the calls it answers or follows up in its own way.
  const std::vector<Decorator> decorators = {
      {"forwarding",
       [](FileSystem& inner) { return std::make_unique<ForwardingFileSystem>(inner); },
       {}},
      {"switchable",
       [](FileSystem& inner) { return std::make_unique<SwitchableFileSystem>(inner); },
       {}},
      {"durable",
       [](FileSystem& inner) { return std::make_unique<DurableFileSystem>(inner); },
       // each change is flushed after it, so the flush is the last call
       {"writeFile", "writeNewFile", "copyFile", "copyToNewFile", "copyWriteTime"}},
      {"fault injecting",
       [](FileSystem& inner) { return std::make_unique<FaultInjectingFileSystem>(inner); },
       {}},
      {"case folding",
       [](FileSystem& inner) { return std::make_unique<CaseFoldingFileSystem>(inner); },
       {"namesIgnoreCase"}},
      {"dry run", [](FileSystem& inner) { return std::make_unique<DryRunFileSystem>(inner); },
       pretended},
  };
  for (const Decorator& decorator : decorators) {
    for (const Call& call : Calls()) {
      if (decorator.changed.count(call.name) != 0) continue;
      SCOPED_TRACE(decorator.name + ": " + call.name);
      // New recorders for each pair keep earlier calls out of the record, and let the last entry
      // stand for the call under test.
      RecordingFileSystem direct;
      const std::string expected = call.run(direct);
      // Guards the back() below, which is undefined on an empty vector.
      ASSERT_FALSE(direct.calls.empty());

      RecordingFileSystem inner;
      // Declared after the inner recorder, so it is destroyed first and never refers to a dead
      // one.
      const std::unique_ptr<FileSystem> outer = decorator.make(inner);
      // Drops whatever the decorator's constructor asked of the inner system, so the record holds
      // this call's traffic alone.
      inner.calls.clear();
      EXPECT_EQ(call.run(*outer), expected);
      // A decorator may look at the inner system first (the case folding
      // one looks each step up), but ends with the call itself.
      ASSERT_FALSE(inner.calls.empty());
      // The notes include the arguments, so swapped or altered paths fail here: the time
      // comparison must end in "compareWriteTimes \r\a \r\b" on both sides.
      EXPECT_EQ(inner.calls.back(), direct.calls.back());
    }
  }
}

TEST(ForwardingFileSystem, ADryRunPassesNoChangeOn) {
  // Where no answer is given, the returned text is not compared and the record alone is checked.
  // The three given answers all differ from the recorder's own: "1" for readAhead and
  // concurrentSafe, and "not locked, busy" for the lock.
  const struct {
    std::string call;
    std::optional<std::string> answer;  ///< what the dry run gives, where it is its own
  } cases[] = {
      {"createDirectory", std::nullopt}, {"removeDirectory", std::nullopt},
      {"deleteFile", std::nullopt},      {"writeFile", std::nullopt},
      {"writeNewFile", std::nullopt},    {"copyFile", std::nullopt},
      {"copyToNewFile", std::nullopt},   {"moveFileReplacing", std::nullopt},
      {"copyWriteTime", std::nullopt},   {"flushFile", std::nullopt},
      {"flushFolder", std::nullopt},     {"readAhead", "0"},  // a pretended copy reads nothing
      {"tryLockFile", "locked"},                              // no lock file is made
      {"concurrentSafe", "0"},  // its pretended entries take one thread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Each case has its own recorder and dry run, so what one case pretends cannot affect the
    // next.
    RecordingFileSystem inner;
    DryRunFileSystem dryRun(inner);
    inner.calls.clear();
    for (const Call& call : Calls()) {
      // Finds the case's entry by name, so a case has to be spelled exactly as in the table or
      // nothing is run for it.
      if (call.name != c.call) continue;
      const std::string answer = call.run(dryRun);
      if (c.answer) {
        EXPECT_EQ(answer, *c.answer);
      }
    }
    for (const std::string& recorded : inner.calls) {
      // Searching backwards from position 0 matches at the start alone, so 0 means that the note
      // begins with this name. The added space makes the whole name count. Lookups under other
      // names are allowed, since a dry run may read the inner system.
      EXPECT_NE(recorded.rfind(c.call + " ", 0), 0u) << recorded;
      // Covers notes without arguments, such as "concurrentSafe", which have no space after the
      // name and so escape the check above.
      EXPECT_NE(recorded, c.call);
    }
  }
}

}  // namespace
}  // namespace platform::testing
