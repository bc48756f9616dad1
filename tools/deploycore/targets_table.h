#pragma once

#include <optional>
#include <string>
#include <vector>

#include "project_model.h"

namespace platform {
class XmlNode;
}

namespace deploycore::cli {

/// One target of a platform and its rules, as the deploy file writes them.
struct TargetRow {
  std::string platform;
  std::string target;
  std::string deploy;
  std::string include;
  std::string exclude;
  std::string includeOnce;
  std::string assets;      ///< "collected" or "ignored"
  std::string baseFolder;  ///< from the project model, relative to the project folder when inside
  std::string note;        ///< what the library would reject; empty when nothing
};

/// The rows of a parsed deploy file, read the way the library reads it, in
/// document order; a platform without targets has one row of its own. Absent,
/// with the line the library would print in `error`, when the structure is
/// not what is expected.
std::optional<std::vector<TargetRow>> ReadTargetRows(const platform::XmlNode& document,
                                                     const std::string& deployFile,
                                                     const ProjectModel& model, std::string& error);

/// The rows as a table with a heading, columns padded with blanks; the NOTE
/// column only when some row has a note.
std::string FormatTargetTable(const std::vector<TargetRow>& rows);

}  // namespace deploycore::cli
