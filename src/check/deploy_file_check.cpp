/*
 * Checks one deploy file and gathers its findings in a set order. The library's own reader decides
 * whether the file can be read, and a source map of the same text supplies the positions. If the
 * document or its map fails, the result is a malformed-deploy-file error. Otherwise the findings
 * about names and rules are silenced and sorted by place, and those about transform files and
 * stale folders follow, grouped by file. The rules must be checked before the transform files,
 * because they yield the configuration files beside which transforms are sought.
 */
#include "check/deploy_file_check.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "check/default_configuration.h"
#include "check/rules_check.h"
#include "check/stale_platforms.h"
#include "check/transform_content_check.h"
#include "check/transform_files_check.h"
#include "check/unknown_names.h"
#include "deployer/deployer_driver.h"
#include "platform/file_system.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_source_map.h"
#include "util/file_helpers.h"

namespace deploycore::check {

namespace {

DeployFileCheck Unreadable(std::string error) { return {false, std::move(error), {}}; }

void Append(Findings& to, Findings&& more) {
  // Moves the strings out of `more`, so a caller must not read that list afterwards.
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

constexpr std::string_view kIgnoreComment = "deploycore:";

/// The codes a comment `deploycore: ignore CODE...` names (blanks or commas
/// between them); empty for any other comment.
std::vector<std::string> IgnoredBy(std::string_view comment) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto skipBlanks = [&] {
    while (!comment.empty() && blank(comment.front())) comment.remove_prefix(1);
  };
  skipBlanks();
  if (!comment.starts_with(kIgnoreComment)) return {};
  comment.remove_prefix(kIgnoreComment.size());
  skipBlanks();
  // The 6 is the length of "ignore". A blank or the end must follow it, so "ignored x" is no
  // ignore comment, while a bare "ignore" is one that names no code.
  if (!comment.starts_with("ignore") || (comment.size() > 6 && !blank(comment[6]))) return {};
  comment.remove_prefix(6);
  std::vector<std::string> codes;
  std::string code;
  for (const char c : comment) {
    if (blank(c) || c == ',') {
      // Skips the empty piece between a comma and a blank: "a, b" gives "a" and "b". The exchange
      // also empties `code` for the next name.
      if (!code.empty()) codes.push_back(std::exchange(code, std::string()));
    } else {
      code += c;
    }
  }
  // The last code has no separator after it, so the loop leaves it here.
  if (!code.empty()) codes.push_back(code);
  return codes;
}

/// Leaves out the findings that `ignored` or a comment of the deploy file
/// (shown as `file`) silences; an unknown code in a comment is a finding.
void ApplyIgnores(Findings& warnings, const std::vector<std::string>& ignored,
                  const platform::XmlSourceMap& map, const std::string& file) {
  // Deploy file line -> the codes silenced on it.
  std::unordered_map<std::size_t, std::vector<std::string>> silenced;
  // Held back until every comment is read, because these warnings can be silenced too:
  // "deploycore: ignore unknown-code foo" silences the warning about its own "foo".
  Findings unknown;
  for (const platform::XmlSourceComment& comment : map.comments) {
    for (std::string& code : IgnoredBy(comment.text)) {
      if (!IsFindingCode(code)) {
        unknown.push_back({file, comment.position.line, comment.position.column,
                           "the ignore comment names \"" + code + "\", which is no finding's code",
                           false, "unknown-code", Severity::Warning});
        continue;
      }
      // From its first line to the line after its last.
      const auto last =
          comment.position.line +
          static_cast<std::size_t>(std::count(comment.text.begin(), comment.text.end(), '\n'));
      for (std::size_t line = comment.position.line; line <= last + 1; ++line) {
        silenced[line].push_back(code);
      }
    }
  }
  const auto isSilenced = [&](const Finding& warning) {
    if (std::find(ignored.begin(), ignored.end(), warning.code) != ignored.end()) return true;
    if (warning.file != file || warning.line == 0) return false;
    const auto found = silenced.find(warning.line);
    return found != silenced.end() && std::find(found->second.begin(), found->second.end(),
                                                warning.code) != found->second.end();
  };
  warnings.erase(std::remove_if(warnings.begin(), warnings.end(), isSilenced), warnings.end());
  for (Finding& warning : unknown) {
    if (!isSilenced(warning)) warnings.push_back(std::move(warning));
  }
}

}  // namespace

DeployFileCheck CheckDeployFile(const CheckedProject& project, const TargetFiles& files,
                                const std::vector<std::string>& ignored) {
  platform::FileSystem& fileSystem = project.fileSystem;
  const std::string& path = project.deployFile;
  const std::string& file = project.shownDeployFile;
  if (!fileSystem.fileExists(path)) {
    if (fileSystem.attributes(path).isFolder()) {
      return Unreadable("the deploy file " + file + " is a folder, not a file");
    }
    return Unreadable("no deploy file " + file);
  }
  // The library's own reading decides whether the file can be read at all.
  std::string error;
  const std::shared_ptr<platform::XmlNode> document =
      Deployer::readDeployFile(fileSystem, path, &error);
  std::uint32_t readError = 0;
  const std::optional<std::string> text =
      document ? ReadWholeFile(fileSystem, path, readError) : std::nullopt;
  const platform::XmlSourceMap map =
      text ? platform::ReadXmlSourceMap(*text) : platform::XmlSourceMap{{}, {}, error};
  if (!document || !map) {
    Finding malformed{file,
                      0,
                      0,
                      "the deploy file can not be read: " + (document ? map.error : error),
                      false,
                      "malformed-deploy-file",
                      Severity::Error};
    PlaceByErrorText(malformed);
    DeployFileCheck check{true, "", {std::move(malformed)}};
    // The empty map holds no comments, so just the codes in `ignored` can silence this error.
    ApplyIgnores(check.warnings, ignored, {}, file);
    return check;
  }

  DeployFileCheck check{true, "", UnknownNames(map, file)};
  RulesCheck rules = CheckTargetRules(*document, map, project, files);
  Append(check.warnings, std::move(rules.warnings));
  ApplyIgnores(check.warnings, ignored, map, file);
  // Sorting comes after ApplyIgnores, which puts the unknown-code warnings at the end of the list.
  // The sort is stable, so findings at the same place keep the order in which the checks gave
  // them.
  std::stable_sort(check.warnings.begin(), check.warnings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  Append(check.warnings, CheckDefaultConfigurationFiles(project));
  // Uses the configuration files of the rules check; only its warnings were moved out above.
  Findings transformFiles = CheckTransformFiles(rules.configFiles, project);
  if (files.from != TargetFiles::From::Nowhere) {
    Append(transformFiles, CheckStalePlatformFolders(project));
  }
  // With an empty map, comments in the deploy file do not reach these findings, but `ignored`
  // does.
  ApplyIgnores(transformFiles, ignored, {}, file);
  // The findings of one transform file come together; in it, by place.
  for (auto run = transformFiles.begin(); run != transformFiles.end();) {
    // A run is a stretch of neighbouring findings with the same file. Sorting within runs keeps
    // the files in the order in which the checks named them.
    const auto end = std::find_if(run, transformFiles.end(), [&](const Finding& warning) {
      return warning.file != run->file;
    });
    std::stable_sort(run, end, [](const Finding& a, const Finding& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    run = end;
  }
  for (Finding& warning : transformFiles) warning.aboutFiles = true;
  Append(check.warnings, std::move(transformFiles));
  return check;
}

}  // namespace deploycore::check
