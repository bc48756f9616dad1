/*
 * Turns a parsed deploy file into rows of plain text and lays those rows out as an aligned table.
 * Reading goes from the first deploy element to its platforms and from each platform to its
 * targets, where the raw attributes are combined with the base folder known to the project model.
 * Values that would be rejected do not stop the reading: they become a note on the row, so one bad
 * target does not hide the rest. Only a file without a deploy or platform element yields no rows.
 * Formatting needs nothing but the finished rows, and the two halves share no state.
 */
#include "targets_table.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "messages/message_table.h"
#include "platform/xml/xml_node.h"
#include "shown_text.h"
#include "target/deploy_file_schema.h"
#include "target/target_rules.h"
#include "utf8_path.h"
#include "util/split_string.h"
#include "util/text.h"

namespace deploycore::cli {

namespace {

// Stands in a cell that has no value, so that an empty column can't be mistaken for a shifted one.
constexpr const char* kNone = "-";

/// The patterns of a list attribute, as the library splits them.
std::string Patterns(const std::optional<std::string>& value) {
  // An absent attribute and one whose pieces are all empty both end as "-". The separator is added
  // only once something has been joined, so the result never starts with ";".
  if (!value) return kNone;
  std::string joined;
  for (const std::string& piece : SplitString(*value, ";")) {
    if (!joined.empty()) joined += ";";
    joined += piece;
  }
  return joined.empty() ? std::string(kNone) : joined;
}

// The quotes keep an empty value apart from a missing one: the first shows as \"\" and the second
// as (none), without quotes.
std::string Shown(const std::optional<std::string>& value) {
  if (!value) return "(none)";
  return "\"" + *value + "\"";
}

/// What the library's setup of this target would reject first, if anything.
std::string Rejection(const std::optional<std::string>& name,
                      const std::optional<std::string>& deploy,
                      const std::optional<std::string>& ignoreAssets) {
  // Only the first problem is returned. A target with neither a name nor a valid deploy value is
  // reported for its name alone. Each text must start with "rejected", because the targets command
  // takes its exit code from that prefix.
  if (IsEmptyValue(name)) return "rejected: the required attribute \"name\" is missing";
  if (!DeployRuleOf(deploy)) {
    return "rejected: deploy " + Shown(deploy) +
           " (expected \"all-files\", \"build-result\" or \"all\")";
  }
  // The value is dereferenced in the message, which relies on IgnoreAssetsOf giving a result for
  // an absent attribute, so that this branch is reached only with a value present.
  if (!IgnoreAssetsOf(ignoreAssets)) {
    return "rejected: ignore-assets \"" + ToLower(*ignoreAssets) +
           "\" (expected \"yes\" or \"no\")";
  }
  return std::string();
}

std::string RelativeToProject(const std::string& folder, const ProjectModel& model) {
  namespace fs = std::filesystem;
  // The comparison works on the path text and never touches the disk, so the folder need not
  // exist. With the project in /p, the folder /p/out becomes "out", while /q gives "../q" and is
  // therefore returned in full. An empty result, as for another drive on Windows, also keeps the
  // full path.
  const fs::path relative = PathOf(folder).lexically_relative(model.projectDir());
  const std::string text = relative.string();
  if (relative.empty() || text.rfind("..", 0) == 0) return folder;
  return text;
}

TargetRow RowOf(const std::string& platformName, const platform::XmlNode& target,
                const ProjectModel& model) {
  const std::optional<std::string> name = ReadAttribute(&target, kTargetName);
  const std::optional<std::string> deploy = ReadAttribute(&target, kTargetDeploy);
  const std::optional<std::string> ignoreAssets = ReadAttribute(&target, kTargetIgnoreAssets);
  TargetRow row;
  row.platform = platformName;
  row.target = name.value_or("(none)");
  row.deploy = deploy ? ToLower(*deploy) : std::string(kNone);
  row.include = Patterns(ReadAttribute(&target, kTargetInclude));
  row.exclude = Patterns(ReadAttribute(&target, kTargetExclude));
  row.includeOnce = Patterns(ReadAttribute(&target, kTargetIncludeOnce));
  // An invalid value has no meaning to show, so the cell falls back to "collected" and the note
  // carries the rejection.
  row.assets = IgnoreAssetsOf(ignoreAssets).value_or(false) ? "ignored" : "collected";
  // The lookup takes the optional name itself, not the "(none)" placeholder, so a nameless target
  // is not looked up under that text.
  const std::optional<std::string> folder = model.baseFolderOf(name);
  row.baseFolder = folder ? RelativeToProject(*folder, model) : std::string(kNone);
  row.note = Rejection(name, deploy, ignoreAssets);
  return row;
}

}  // namespace

std::optional<std::vector<TargetRow>> ReadTargetRows(const platform::XmlNode& document,
                                                     const std::string& deployFile,
                                                     const ProjectModel& model,
                                                     std::string& error) {
  // Further deploy elements after the first are not read.
  const std::vector<platform::XmlNode*> deploy = ChildElements(document, DeployElement::Deploy);
  if (deploy.empty()) {
    error = std::string(kNoDeployElementText) + deployFile;
    return std::nullopt;
  }
  const std::vector<platform::XmlNode*> platforms =
      ChildElements(*deploy.front(), DeployElement::Platform);
  if (platforms.empty()) {
    error = std::string(kNoPlatformElementText) + deployFile;
    return std::nullopt;
  }
  std::vector<TargetRow> rows;
  for (const platform::XmlNode* platformNode : platforms) {
    const std::optional<std::string> platformName = ReadAttribute(platformNode, kPlatformName);
    const std::vector<platform::XmlNode*> targets =
        ChildElements(*platformNode, DeployElement::Target);
    const std::string shownName = platformName.value_or("(none)");
    for (const platform::XmlNode* target : targets)
      rows.push_back(RowOf(shownName, *target, model));
    // The initializer is positional and must follow the field order of TargetRow: two names, six
    // placeholders, then the note.
    if (targets.empty()) {
      TargetRow row{shownName, "(no targets)", kNone,
                    kNone,     kNone,          kNone,
                    kNone,     kNone,          "its destination folder is emptied"};
      rows.push_back(row);
    }
    // rows.back() is valid because every platform has added at least one row by now. The note goes
    // on the platform's last row and replaces the one that row had.
    if (!platformName) rows.back().note = "rejected: the platform has no name";
  }
  return rows;
}

std::string FormatTargetTable(const std::vector<TargetRow>& rows) {
  using Cells = std::array<std::string, 9>;
  std::vector<Cells> lines = {{"PLATFORM", "TARGET", "DEPLOY", "INCLUDE", "EXCLUDE", "INCLUDE-ONCE",
                               "ASSETS", "BASE FOLDER", "NOTE"}};
  bool anyNote = false;
  for (const TargetRow& row : rows) {
    // A name that holds a line feed would split the table's line.
    lines.push_back({ShownName(row.platform), ShownName(row.target), ShownName(row.deploy),
                     ShownName(row.include), ShownName(row.exclude), ShownName(row.includeOnce),
                     row.assets, ShownName(row.baseFolder), ShownName(row.note)});
    anyNote = anyNote || !row.note.empty();
  }
  // NOTE is the last column, so leaving it out only means counting to 8 instead of 9. Both loops
  // below use this count, while each line still holds nine cells.
  const std::size_t columns = anyNote ? 9 : 8;
  // The heading is among the lines measured, so no column is narrower than its title.
  std::array<std::size_t, 9> widths{};
  for (const Cells& cells : lines) {
    for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], cells[c].size());
  }
  std::string table;
  for (const Cells& cells : lines) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      line += cells[c];
      // Each cell is filled up to the column width plus two blanks. "web" under the six letters of
      // TARGET gets 6 - 3 + 2 = 5 blanks. The subtraction can't wrap, as the width is the largest
      // size in the column. Blanks left at the end, such as those before an empty note, are cut
      // off afterwards.
      if (c + 1 < columns) line += std::string(widths[c] - cells[c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  return table;
}

}  // namespace deploycore::cli
