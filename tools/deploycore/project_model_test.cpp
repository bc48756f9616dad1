/*
 * Checks how a model answers for a target (base folder, source files, build results, commands),
 * from JSON text given to `parse` or `load`, or from a walk of the disk where that text lists no
 * files. Most tests build a temporary project folder, hand its path to a fresh model, and compare
 * the answers with native paths. A listing walked once is kept by the model until it is handed
 * over, so the order of writes and questions matters. The later tests pin the exact error texts:
 * the place as a JSON pointer, what was expected and found, then line and column.
 */
#include "project_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/native_path.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using deploycore::cli::ProjectModel;
using deploycore::cli::TargetStep;

/// A fresh project folder on disk, removed afterwards.
class ProjectFolder {
 public:
  ProjectFolder() {
    // The random number keeps folders apart when several tests or test processes run at the same
    // time.
    _Path = fs::temp_directory_path() / ("dc-cli-" + std::to_string(std::random_device{}()));
    fs::create_directories(_Path);
  }
  ~ProjectFolder() {
    // With an error code `remove_all` reports a failure instead of throwing; an exception leaving
    // a destructor would end the whole test process.
    std::error_code error;
    fs::remove_all(_Path, error);
  }
  const fs::path& path() const { return _Path; }
  // Makes the parent folders first, since opening a stream creates none. Binary mode keeps the
  // size on disk equal to the length of `content`, which the listing test compares. The temporary
  // stream closes at the end of its statement, so a walk right after sees the whole file.
  void write(const std::string& name, const std::string& content) const {
    const fs::path file = _Path / fs::path(name).make_preferred();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  /// A folder of the project as the model answers it: absolute, trailing separator.
  std::string folder(const std::string& name) const {
    return (_Path / fs::path(name).make_preferred()).string() +
           static_cast<char>(fs::path::preferred_separator);
  }

 private:
  fs::path _Path;
};

// Turns `/` into the platform's separator: `css/site.css` becomes `css\site.css` on Windows and
// stays as it is elsewhere.
std::string Native(const std::string& path) { return fs::path(path).make_preferred().string(); }

/// A text as a JSON string.
std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// None of the folders or files named here is created, so these answers come from the model text
// alone.
TEST(ProjectModelTest, AnswersWhatTheModelFileSays) {
  ProjectFolder project;
  ProjectModel model(project.path());
  std::string error;
  // The absolute path is spliced in through `Quoted` because a Windows path holds backslashes,
  // which JSON needs escaped. In the raw string `css\\site.css` is JSON for one backslash, and the
  // model must answer it with the native separator on each platform.
  ASSERT_TRUE(model.parse(R"({"targets": {
      "web": {"baseFolder": "src/web", "sourceFiles": ["index.html", "css\\site.css"],
              "buildResult": ["bin/web.dll"], "prepare": ["make", "web"],
              "finalize": "echo done"},
      "abs": {"baseFolder": )" +
                              Quoted(project.folder("elsewhere")) + R"(}}})",
                          error))
      << error;

  // A relative base folder is resolved against the project folder; an absolute one, as for `abs`
  // below, is kept.
  EXPECT_EQ(model.baseFolderOf("web"), project.folder("src/web"));
  EXPECT_EQ(model.baseFolderOf("abs"), project.folder("elsewhere"));
  EXPECT_EQ(model.sourceFilesOf("web"),
            (std::vector<std::string>{"index.html", Native("css/site.css")}));
  EXPECT_EQ(model.buildResultOf("web"), (std::vector<std::string>{Native("bin/web.dll")}));
  const auto* prepare = model.commandOf("web", TargetStep::Prepare);
  ASSERT_NE(prepare, nullptr);
  EXPECT_EQ(prepare->arguments, (std::vector<std::string>{"make", "web"}));
  // The JSON form decides how a command runs: a list is a program with its arguments and no shell,
  // a plain string goes to the shell.
  EXPECT_FALSE(prepare->usesShell());
  const auto* finalize = model.commandOf("web", TargetStep::Finalize);
  ASSERT_NE(finalize, nullptr);
  EXPECT_TRUE(finalize->usesShell());
  EXPECT_EQ(finalize->describe(), "echo done");
  EXPECT_EQ(model.commandOf("abs", TargetStep::Prepare), nullptr);
}

TEST(ProjectModelTest, WithoutAModelATargetIsItsFolderAndEveryFileBelowIt) {
  ProjectFolder project;
  project.write("web/index.html", "<html/>");
  project.write("web/css/site.css", "body{}");
  project.write("web/.assets/logo.svg", "<svg/>");
  project.write("web/.hidden", "kept");
  project.write("other/a.txt", "not below web");
  ProjectModel model(project.path());

  EXPECT_EQ(model.baseFolderOf("web"), project.folder("web"));
  // Names are relative to the base folder and sorted, with the dot of `.hidden` before `c` and
  // `i`. A dot file counts as a source, while the `.assets` folder directly below the base is left
  // out.
  EXPECT_EQ(model.sourceFilesOf("web"),
            (std::vector<std::string>{".hidden", Native("css/site.css"), "index.html"}));
  EXPECT_TRUE(model.buildResultOf("web").empty());
  EXPECT_EQ(model.commandOf("web", TargetStep::Prepare), nullptr);
  EXPECT_TRUE(model.sourceFilesOf("missing").empty()) << "a target without a folder has none";
  EXPECT_EQ(model.baseFolderOf(std::nullopt), std::nullopt);
  EXPECT_TRUE(model.sourceFilesOf(std::nullopt).empty());
}

// Expects 116 names: 6 * 6 * 3 = 108 from the loops, `top.txt`, the six awkward names and
// `kept.svg`.
TEST(ProjectModelTest, EveryWorkerCountListsTheSameFilesInTheSameOrder) {
  ProjectFolder project;
  // Wide and deep enough that several threads take folders at once.
  std::vector<std::string> expected;
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      for (int f = 0; f < 3; ++f) {
        const std::string name =
            "d" + std::to_string(a) + "/e" + std::to_string(b) + "/f" + std::to_string(f) + ".txt";
        project.write("web/" + name, name);
        expected.push_back(Native(name));
      }
    }
  }
  project.write("web/top.txt", "top");
  expected.push_back("top.txt");
  // Names that order otherwise with a separator after them than without.
  for (const char* name : {"a/f.txt", "a.b/f.txt", "a-/f.txt", "a0.txt", "a.txt", "aB/c/d.txt"}) {
    project.write(std::string("web/") + name, name);
    expected.push_back(Native(name));
  }
  // Not added to `expected`: the walk must skip this folder at the base, yet list the one of the
  // same name below `d3`.
  project.write("web/.assets/d0/logo.svg", "<svg/>");
  project.write("web/d3/.assets/kept.svg", "only the base folder's assets are a rule");
  expected.push_back(Native("d3/.assets/kept.svg"));
#if !defined(_WIN32)
  // The link must not be followed, or the 18 files of `d0` would be listed a second time below
  // `link`.
  fs::create_directory_symlink(project.path() / "web" / "d0", project.path() / "web" / "link");
#endif
  // The order is that of the whole native path, not of folder by folder. With `/` it gives
  // `a-/f.txt`, `a.b/f.txt`, `a.txt`, `a/f.txt`, `a0.txt`, since `-`, `.`, `/` and `0` follow each
  // other in ASCII; visiting the folder `a` before `a-` would break it.
  std::sort(expected.begin(), expected.end());
  for (const unsigned workers : {1u, 2u, 8u, 0u}) {
    // A new model for each count, because a model that has walked once would answer from that
    // listing and leave the other counts untested.
    ProjectModel model(project.path());
    model.useWorkers(workers);
    EXPECT_EQ(model.sourceFilesOf("web"), expected) << "with " << workers << " workers";
  }
}

TEST(ProjectModelTest, OneWalkAnswersUntilItIsHandedOver) {
  ProjectFolder project;
  // Ordered as their native names: x/a.txt comes before xB.txt only where
  // the separator is `/`.
  project.write("web/x/a.txt", "a");
  project.write("web/xB.txt", "bb");
  project.write("listed/c.txt", "c");
  ProjectModel model(project.path());
  std::string error;
  ASSERT_TRUE(model.parse(R"({"targets": {"listed": {"sourceFiles": ["c.txt"]}}})", error));
  std::vector<std::string> native{Native("x/a.txt"), "xB.txt"};
  std::sort(native.begin(), native.end());

  const auto walked = model.sourceListingOf("web");
  ASSERT_NE(walked, nullptr);
  ASSERT_EQ(walked->rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // `names` and `rows` run in parallel: the same index means the same file. The names are in the
    // platform layer's form and need converting before they are compared.
    EXPECT_EQ(platform::ToNativePath(walked->names[i]), native[i]);
    ASSERT_TRUE(walked->rows[i].has_value()) << native[i];
    // The date depends on when the test runs, so its length is all that can be compared.
    EXPECT_EQ(std::string(walked->rows[i]->writeDate).size(), 10u) << native[i];
    EXPECT_EQ(walked->rows[i]->size, native[i] == "xB.txt" ? 2u : 1u);
    EXPECT_FALSE(walked->rows[i]->attributes.isFolder());
  }
  // Until it is handed over, the names are those of that one walk.
  project.write("web/later.txt", "later");
  EXPECT_EQ(model.sourceFilesOf("web"), native);
  // Compares pointers, not contents: the very same listing must come back, with no second walk.
  EXPECT_EQ(model.sourceListingOf("web"), walked);
  // Returns the kept listing and makes the model forget it, so the next question walks the disk
  // again and finds `later.txt` as the third name.
  EXPECT_EQ(model.handOverSourceListing("web"), walked);
  const auto again = model.sourceListingOf("web");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->names.size(), 3u) << "a walk of its own after the hand-over";
  // Names the model file lists, and a target without a folder, have no walk.
  EXPECT_EQ(model.sourceListingOf("listed"), nullptr);
  EXPECT_EQ(model.sourceListingOf(std::nullopt), nullptr);
}

// With the project folder as base, the output below `.deploy` lies inside the walked tree; listing
// it would publish the copies of earlier runs again as sources.
TEST(ProjectModelTest, ATargetBaseAtTheProjectFolderNeverListsTheDestination) {
  ProjectFolder project;
  project.write("a.txt", "a");
  project.write(".deploy/default/web/a.txt", "old copy");
  ProjectModel model(project.path());
  std::string error;
  ASSERT_TRUE(model.parse(R"({"targets": {"all": {"baseFolder": "."}}})", error)) << error;
  EXPECT_EQ(model.sourceFilesOf("all"), (std::vector<std::string>{"a.txt"}));
}

TEST(ProjectModelTest, SaysWhereAModelFileIsWrong) {
  struct Case {
    const char* json;
    // The beginning of the message; the comparison cuts the actual text to this length, so the
    // line and column that follow need not be repeated here.
    const char* error;
  };
  const Case cases[] = {
      {"{\"targets\": {\n  \"web\": [}", "parse error at line 2, column 11"},
      {"[]", "/: expected an object, found array"},
      {R"({"target": {}})", "/target: unknown key (known: targets)"},
      {R"({"targets": []})", "/targets: expected an object of targets by name, found array"},
      {R"({"targets": {"web": "web"}})", "/targets/web: expected an object, found string"},
      {R"({"targets": {"web": {"baseFolder": 3}}})",
       "/targets/web/baseFolder: expected a string, found number"},
      {R"({"targets": {"a/b": {"sourceFiles": ["x", null]}}})",
       "/targets/a~1b/sourceFiles/1: expected a string, found null"},
      {R"({"targets": {"web": {"buildResult": "bin/web.dll"}}})",
       "/targets/web/buildResult: expected a list of strings, found string"},
      {R"({"targets": {"web": {"prepare": "  "}}})", "/targets/web/prepare: the command is empty"},
      {R"({"targets": {"web": {"finalize": []}}})",
       "/targets/web/finalize: the command has no program"},
      {R"({"targets": {"web": {"prepare": {"run": "x"}}}})",
       "/targets/web/prepare: expected a command: a string for the shell, or a list of a program "
       "and its arguments; found object"},
      {R"({"targets": {"web": {"sourceFiles": ["a.txt\u0000.exe"]}}})",
       "/targets/web/sourceFiles/0: the text holds a NUL character, which no file name or "
       "argument can"},
      {R"({"targets": {"web": {"baseFolder": "web\u0000"}}})",
       "/targets/web/baseFolder: the text holds a NUL character"},
      {R"({"targets": {"web": {"prepare": "make\u0000 all"}}})",
       "/targets/web/prepare: the text holds a NUL character"},
      {R"({"targets": {"web": {"sourcefiles": []}}})",
       "/targets/web/sourcefiles: unknown key (known: baseFolder, sourceFiles, buildResult, "
       "prepare, finalize)"},
  };
  for (const Case& c : cases) {
    ProjectModel model(fs::path("/p"));
    std::string error;
    EXPECT_FALSE(model.parse(c.json, error)) << c.json;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.json << "\n" << error;
  }
}

TEST(ProjectModelTest, TellsEveryProblemOfAFileEachWithItsPlace) {
  ProjectModel model(fs::path("/p"));
  std::string error;
  // The indentation of the second line is part of the raw string and counts towards its columns,
  // so reformatting this literal changes the expected places.
  EXPECT_FALSE(model.parse(R"({"targets": {"web": {"sourceFiles": [1, "a", null], "basefolder": 2},
                                          "x": 3}, "y": 1})",
                           error));
  // The place is that of the value, also for an unknown key: `basefolder` starts at column 53, its
  // `2` at 67. The order is not that of the text: `/y` stands last but is told first, and
  // `basefolder` comes before `sourceFiles`.
  EXPECT_EQ(error,
            "/y: unknown key (known: targets) (line 2, column 57)\n"
            "/targets/web/basefolder: unknown key (known: baseFolder, sourceFiles, buildResult, "
            "prepare, finalize) (line 1, column 67)\n"
            "/targets/web/sourceFiles/0: expected a string, found number (line 1, column 38)\n"
            "/targets/web/sourceFiles/2: expected a string, found null (line 1, column 46)\n"
            "/targets/x: expected an object, found number (line 2, column 48)");
}

TEST(ProjectModelTest, APlaceCountsCharactersAndReadsEscapedKeys) {
  ProjectModel model(fs::path("/p"));
  std::string error;
  // The key "w\u00e9b" is "wéb"; "é" is one character of two bytes.
  EXPECT_FALSE(model.parse(
      "{\"targets\": {\"w\\u00e9b\": {\n  \"\xc3\xa9\": 1, \"baseFolder\": []}}}", error));
  // Counted in bytes the columns would be 26 and 9 instead of 25 and 8. The literals are split
  // after `\xa9` because the `b` that follows is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(error,
            "/targets/w\xc3\xa9"
            "b/baseFolder: expected a string, found array (line 2, column 25)\n"
            "/targets/w\xc3\xa9"
            "b/\xc3\xa9: unknown key (known: baseFolder, sourceFiles, buildResult, prepare, "
            "finalize) (line 2, column 8)");
}

TEST(ProjectModelTest, LoadsAFileAndNamesItInErrors) {
  ProjectFolder project;
  project.write("Shop.model.json", R"({"targets": {"web": {"baseFolder": 1}}})");
  // The default model file lies beside the project file, with `.model.json` in place of the
  // extension.
  const fs::path file = ProjectModel::DefaultFileOf(project.path() / "Shop.proj");
  EXPECT_EQ(file, project.path() / "Shop.model.json");
  ProjectModel model(project.path());
  std::string error;
  EXPECT_FALSE(model.load(file, error));
  EXPECT_EQ(error, file.string() +
                       ": /targets/web/baseFolder: expected a string, found number (line 1, "
                       "column 36)");
  EXPECT_FALSE(model.load(project.path() / "none.json", error));
  // The same `error` string serves every load here and is compared whole, so each failure must
  // replace the earlier text rather than add to it.
  EXPECT_EQ(error, (project.path() / "none.json").string() + ": can not be read: no such file");
#if !defined(_WIN32)
  // A pipe as the model file would wait for ever for a writer.
  const fs::path pipe = project.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The file type has to be checked before the file is opened; if that order were lost, this test
  // would hang rather than fail.
  EXPECT_FALSE(model.load(pipe, error));
  EXPECT_EQ(error, pipe.string() +
                       ": can not be read: it is not a regular file (a device, a "
                       "pipe or a socket)");
#endif
  // A folder is no regular file either, but gets a message of its own.
  EXPECT_FALSE(model.load(project.path(), error));
  EXPECT_EQ(error, project.path().string() + ": can not be read: it is a folder");
}

}  // namespace
