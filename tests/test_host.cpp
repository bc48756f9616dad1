/*
 * Stands in for the host of the deployer library in tests. Each recorder or fixture fills a
 * C-style callback table with its own address as context, and the static callbacks cast that
 * context back to reach the object's state. Publish hands these tables to the loaded library,
 * whose calls then leave entries in the printer's transcript and the model's query list.
 * ExpectedLines turns a compact notation into the lines such a transcript should hold, and
 * InNotation goes the other way for failure messages.
 */
#include "test_host.h"

#include "host_library.h"
#include "platform/native_path.h"

namespace e2e {

namespace {
// A std::string must not be built from a null pointer, so the absent name gets a visible text of
// its own.
std::string NameOf(const char* target) { return target ? target : "(null)"; }
}  // namespace

// The table keeps `this`, so the object has to stay at its address while the library can call it.
RecordingPrinter::RecordingPrinter() : _Printer{this, &Output, &Verbose, &Debug} {}

void DEPLOYER_CALL RecordingPrinter::Output(void* context, const char* text) {
  static_cast<RecordingPrinter*>(context)->record("out", text);
}
void DEPLOYER_CALL RecordingPrinter::Verbose(void* context, const char* text) {
  static_cast<RecordingPrinter*>(context)->record("verbose", text);
}
void DEPLOYER_CALL RecordingPrinter::Debug(void* context, const char* text) {
  static_cast<RecordingPrinter*>(context)->record("debug", text);
}

// "done\r\n" at level "out" is stored as "out done", while "done\n" keeps its line feed and gains
// " <no line end>". A null text is stored as "out <null> <no line end>".
void RecordingPrinter::record(const char* level, const char* text) {
  std::string line = std::string(level) + " " + (text ? text : "<null>");
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
    line.resize(line.size() - 2);
  } else {
    line += " <no line end>";
  }
  _Lines.push_back(std::move(line));
}

// The space in the prefix makes the level match as a whole word. The returned entries still carry
// their level.
std::vector<std::string> RecordingPrinter::linesOf(std::string_view level) const {
  const std::string prefix = std::string(level) + " ";
  std::vector<std::string> lines;
  for (const std::string& line : _Lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  }
  return lines;
}

FixtureModel::FixtureModel() : _Model{this, &BaseDir, &SourceFiles, &BuildResults} {}

// Logs the query before the lookup, so unknown and null targets show up in `queries` too. The
// result points into `targets` and is null when there is no entry.
FixtureModel::Target* FixtureModel::find(const char* query, const char* target) {
  queries.push_back(std::string(query) + " " + NameOf(target));
  if (target == nullptr) return nullptr;
  const auto found = targets.find(target);
  return found == targets.end() ? nullptr : &found->second;
}

const char* DEPLOYER_CALL FixtureModel::BaseDir(void* context, const char* target) {
  auto* model = static_cast<FixtureModel*>(context);
  const Target* entry = model->find("base", target);
  if (entry == nullptr || !entry->baseDir) return nullptr;
  // The caller gets a bare pointer, so the text is kept in the model; the next answered base query
  // overwrites it.
  model->_Answer = *entry->baseDir;
  return model->_Answer.c_str();
}

void DEPLOYER_CALL FixtureModel::SourceFiles(void* context, const char* target,
                                             DeployerNameList* list, DeployerAddName add) {
  const Target* entry = static_cast<FixtureModel*>(context)->find("sources", target);
  if (entry == nullptr) return;
  for (const std::string& name : entry->sourceFiles) add(list, name.c_str());
}

void DEPLOYER_CALL FixtureModel::BuildResults(void* context, const char* target,
                                              DeployerNameList* list, DeployerAddName add) {
  const Target* entry = static_cast<FixtureModel*>(context)->find("build", target);
  if (entry == nullptr) return;
  for (const std::string& name : entry->buildResults) add(list, name.c_str());
}

FixtureHost::FixtureHost() : _Host{this, &Prepare, &Finalize} {}

// Records the name even when it is refused. The order of the tests matters: `refuse` must hold a
// value and `target` must not be null before the two are compared, so an absent name is answered
// with 1.
int FixtureHost::answer(std::vector<std::string>& names, const char* target) {
  names.push_back(NameOf(target));
  return refuse && target && *refuse == target ? 0 : 1;
}

int DEPLOYER_CALL FixtureHost::Prepare(void* context, const char* target) {
  auto* host = static_cast<FixtureHost*>(context);
  return host->answer(host->prepared, target);
}

int DEPLOYER_CALL FixtureHost::Finalize(void* context, const char* target) {
  auto* host = static_cast<FixtureHost*>(context);
  return host->answer(host->finalized, target);
}

std::string FixtureProject::hostDir() const { return platform::ToNativePath(dir()); }

std::string FixtureProject::hostPath(std::string_view name) const {
  return platform::ToNativePath(dir() + std::string(name));
}

std::string HostText(std::string_view libraryText) { return platform::ToHostText(libraryText); }

std::vector<std::string> HostLines(const std::vector<std::string>& libraryLines) {
  std::vector<std::string> lines;
  lines.reserve(libraryLines.size());
  for (const std::string& line : libraryLines) lines.push_back(HostText(line));
  return lines;
}

int Publish(const FixtureProject& project, const char* projectFile, const FixtureModel& model,
            RecordingPrinter& printer, const char* configuration) {
  const HostLibrary& library = HostLibrary::Get();
  library.setPrinter(printer.get());
  // The temporary from hostDir() lives until the whole call expression ends, so its c_str() stays
  // valid during the run.
  const int result = library.deployer()->run(project.hostDir().c_str(), projectFile, model.get(),
                                             configuration, nullptr);
  // The slot is cleared because the printer belongs to the caller and may be gone before the
  // library prints again.
  library.setPrinter(nullptr);
  return result;
}

}  // namespace e2e

namespace e2e {

std::vector<std::string> ExpectedLines(std::string_view text, const FixtureProject& project) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    // Lines that are empty or hold only spaces are dropped, and leading spaces are cut, so a test
    // can indent its expected text.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    line.erase(0, line.find_first_not_of(' '));
    for (std::size_t at = line.find("{P}"); at != std::string::npos; at = line.find("{P}", at)) {
      line.replace(at, 3, project.dir());
      // Steps past the inserted folder, so a "{P}" within the folder's own name is not replaced
      // again.
      at += project.dir().size();
    }
    lines.push_back(HostText(line));
  }
  return lines;
}

std::string InNotation(const std::vector<std::string>& lines, const FixtureProject& project) {
  const std::string hostDir = HostText(project.dir());
  std::string text;
  for (std::string line : lines) {
    // The folder is searched in host form, so this has to happen before the loop below changes the
    // separators.
    for (std::size_t at = line.find(hostDir); at != std::string::npos; at = line.find(hostDir)) {
      line.replace(at, hostDir.size(), "{P}");
    }
    for (char& c : line) {
      if (c == '/') c = '\\';
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace e2e
