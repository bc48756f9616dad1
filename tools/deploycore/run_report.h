#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check_warning.h"
#include "command_line.h"
#include "publish_summary.h"
#include "run_record.h"

namespace deploycore::cli {

/// What a command learnt on its way, for its --report document; filled in as
/// far as the command got (a run that stops early leaves the rest empty).
struct ReportFacts {
  std::string projectFile;              ///< absolute, native; "" before it was located
  std::string configuration;            ///< "default" when none was given
  std::string core = "linked";          ///< "linked", or the library file loaded with --library
  RunRecord record;                     ///< what the linked core told (publish)
  std::optional<PublishCounts> totals;  ///< the summary's figures (publish)
  bool totalsFromLines = false;         ///< counted from the printed lines (--library)
  CheckWarnings warnings;               ///< check, and the check before publishing
};

/// The report (the shape docs/report.schema.json describes).
nlohmann::json ReportDocument(const Invocation& invocation, const ReportFacts& facts, int exitCode,
                              bool interrupted, double seconds);

/// The document as its JSON text, ending with a line end. Every name is held
/// exactly: a byte that is no UTF-8 is written as the lone surrogate \udc80
/// to \udcff (see JsonQuoted).
std::string ReportText(const nlohmann::json& document);

/// Writes the document to `where` (replaced in one step: written beside it,
/// then moved into place) or, for "-", to `out`. False after saying why on `err`.
bool WriteReport(const std::string& where, const nlohmann::json& document, std::ostream& out,
                 std::ostream& err);

/// True when the report goes to standard output (--report -): the lines then
/// go to standard error.
bool ReportGoesToStandardOutput(const Invocation& invocation);

/// Runs a command's body and, with --report, writes the report when it ends,
/// however it ends. The body writes its lines to the stream it is handed
/// (standard error when the report goes to standard output) and fills the
/// facts as far as it gets. A report that cannot be written turns success
/// into exit code 1.
int ReportedRun(const Invocation& invocation, std::ostream& out, std::ostream& err,
                const std::function<int(std::ostream& lines, ReportFacts& facts)>& body);

}  // namespace deploycore::cli
