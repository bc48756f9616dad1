/*
 * Keeps the table of finding codes, with the severity and meaning of each, and answers two
 * questions: whether a list of findings holds an error, and whether a text is a known code. The
 * check of ignore comments relies on the second, so a new code must be entered in the table before
 * a comment can name it without drawing an unknown-code warning. Nothing here compares a finding's
 * severity with the table's, so the two have to be kept in step by hand.
 */
#include "check/finding.h"

#include <algorithm>

namespace deploycore::check {

// Goes by the severity stored in each finding, not by its code. An empty list has no errors, and
// the search stops at the first one.
bool HasErrors(const Findings& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.severity == Severity::Error; });
}

const std::vector<FindingCode>& FindingCodes() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The string views point at literals, which live as long; an entry made from a
  // temporary string would dangle. Errors come first, then warnings.
  static const std::vector<FindingCode> codes = {
      {"malformed-deploy-file", Severity::Error, "the deploy file is not well-formed XML"},
      {"no-deploy-element", Severity::Error, "the document element is not Deploy"},
      {"no-platform", Severity::Error, "Deploy has no Platform"},
      {"platform-without-name", Severity::Error, "a Platform without the attribute name"},
      {"bad-platform-name", Severity::Error, "a platform name that can not be a folder name"},
      {"rejected-target", Severity::Error, "a Target the library rejects (in its own words)"},
      {"deploy-rule-finds-nothing", Severity::Error, "a deploy rule that finds no file"},
      {"transform-unreadable", Severity::Error,
       "a transform file that can not be read or is not well-formed XML"},
      {"top-element-differs", Severity::Error,
       "a transform file whose top element is named otherwise than its configuration file's"},
      {"name-differs-in-case", Severity::Error,
       "two planned files whose names differ only in letter case, one place on Windows (Linux)"},
      {"backslash-name", Severity::Error,
       "a file or folder whose name holds a backslash, which a Windows path can not name (Linux)"},
      {"unreadable-folder", Severity::Error, "a folder a rule walks that can not be listed"},
      {"path-too-long", Severity::Error,
       "a planned file whose destination path would be longer than the system takes"},
      {"missing-build-result", Severity::Error,
       "a build result the model lists, not the last, that is missing or a folder"},
      {"outside-destination", Severity::Error,
       "a planned file whose destination would lie outside the destination folder"},
      {"publish-failure", Severity::Error,
       "any other file the collection or the plan can not take"},
      {"unknown-element", Severity::Warning, "an element the library does not read"},
      {"unknown-attribute", Severity::Warning, "an attribute the library does not read"},
      {"repeated-attribute", Severity::Warning,
       "an attribute that repeats an earlier one in other letters"},
      {"platform-without-targets", Severity::Warning, "a Platform without Target"},
      {"unread-default-deploy-file", Severity::Warning,
       "a <stem>.default.deploy that the command does not read (-c default is no -c)"},
      {"missing-listed-file", Severity::Warning,
       "a source file the model lists for all-files that is not on the disk"},
      {"unmatched-pattern", Severity::Warning,
       "an include, exclude or include-once pattern that "
       "matches no file"},
      {"unused-transform", Severity::Warning,
       "a transform file that no configuration of the project uses"},
      {"transform-name-case", Severity::Warning,
       "a transform file named in other letters than publishing looks for"},
      {"match-by-name-only", Severity::Warning,
       "a transform element that stands for an element by its name alone and overwrites its "
       "attributes"},
      {"ignored-text", Severity::Warning,
       "text or CDATA in a transform element, which the merge "
       "ignores"},
      {"stale-platform-folder", Severity::Warning,
       "a folder below .deploy/<configuration>/ that no platform names any more: it stays "
       "published and is never cleaned (publish --prune removes it)"},
      {"unknown-code", Severity::Warning, "an ignore comment naming no code of this list"},
  };
  return codes;
}

bool IsFindingCode(std::string_view code) {
  const std::vector<FindingCode>& codes = FindingCodes();
  // Compares the whole code, letter case included: "unknown-element" is known, while
  // "Unknown-Element" and the empty text are not.
  return std::any_of(codes.begin(), codes.end(),
                     [&](const FindingCode& known) { return known.code == code; });
}

}  // namespace deploycore::check
