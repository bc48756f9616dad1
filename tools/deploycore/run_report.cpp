/*
 * Turns what a run learnt into one JSON document and puts it in a file or on standard output.
 * ReportedRun drives it: it tests the report's path, runs the body, which fills a ReportFacts, and
 * then hands the facts, the exit code, the interrupt state and the elapsed time to ReportDocument
 * and the result to WriteReport. No part of the report is written before the body has returned.
 * The text comes from a writer of its own and not from the JSON library's dump, because strings
 * may hold bytes that are no UTF-8.
 */
#include "run_report.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "command_files.h"
#include "interrupts.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "shown_text.h"
#include "utf8_path.h"
#include "util/file_helpers.h"

namespace deploycore::cli {

namespace {

const char* SubcommandName(Subcommand subcommand) {
  switch (subcommand) {
    case Subcommand::Publish:
      return "publish";
    case Subcommand::Prepare:
      return "prepare";
    case Subcommand::Finalize:
      return "finalize";
    case Subcommand::Targets:
      return "targets";
    case Subcommand::Check:
      return "check";
    case Subcommand::Transform:
      return "transform";
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler can
  // warn about an enumerator that has no case.
  return "unknown";
}

/// The plans grouped by platform (destination folder), in the order told.
nlohmann::json Platforms(const std::vector<PlanRecord>& plans) {
  nlohmann::json platforms = nlohmann::json::array();
  for (const PlanRecord& plan : plans) {
    // Only the last group is compared, so plans of one destination share an entry only when they
    // follow each other: A, A, B gives two entries, A, B, A would give three. The empty test has
    // to come first, since back() needs an element.
    if (platforms.empty() || platforms.back()["destination"] != plan.destinationDir) {
      const std::string name = PathOf(plan.destinationDir).filename().string();
      platforms.push_back({{"name", name},
                           {"destination", plan.destinationDir},
                           {"targets", nlohmann::json::array()}});
    }
    nlohmann::json files = nlohmann::json::array();
    for (const PlannedRecord& file : plan.files) {
      // A size without a value becomes null, which keeps an unknown size apart from a size of 0.
      files.push_back({{"relativeName", file.relativeName},
                       {"source", file.source},
                       {"destination", file.destination},
                       {"size", file.size ? nlohmann::json(*file.size) : nlohmann::json()},
                       {"toCopy", file.toCopy}});
    }
    platforms.back()["targets"].push_back({{"name", plan.target}, {"planned", files}});
  }
  return platforms;
}

nlohmann::json Files(const std::vector<FileRecord>& records) {
  nlohmann::json files = nlohmann::json::array();
  for (const FileRecord& record : records) {
    nlohmann::json file = {{"action", ActionName(record.action)},
                           {"reason", ReasonName(record.reason)},
                           {"destinationFolder", record.destinationDir},
                           {"target", record.target},
                           {"path", record.path},
                           {"source", record.source},
                           {"bytes", record.bytes},
                           {"folder", record.folder},
                           {"messages", record.messages},
                           {"error", nullptr}};
    // Either part alone makes the error an object: code 0 with a text is still reported, and a
    // code without a text gets an empty text. Otherwise the null set above stays.
    if (record.errorCode != 0 || !record.errorText.empty()) {
      file["error"] = {{"code", record.errorCode}, {"text", record.errorText}};
    }
    files.push_back(std::move(file));
  }
  return files;
}

/// The document as JSON text, indented by two, each string as JsonQuoted
/// writes it: names hold whatever bytes the disk gave them.
void WriteJson(const nlohmann::json& value, int depth, std::string& text) {
  // Members stand one level deeper than the bracket that closes them: at depth 1 they get four
  // spaces and the closing bracket two. The caller has already placed the opening bracket, so only
  // later lines are indented here.
  const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
  if (value.is_object()) {
    if (value.empty()) {
      text += "{}";
      return;
    }
    text += "{\n";
    bool first = true;
    // nlohmann::json sorts an object's members by key, so they come out in that order and not in
    // the order ReportDocument lists them.
    for (const auto& [key, member] : value.items()) {
      if (!first) text += ",\n";
      first = false;
      text += indent + JsonQuoted(key) + ": ";
      WriteJson(member, depth + 1, text);
    }
    text += "\n" + closing + "}";
  } else if (value.is_array()) {
    if (value.empty()) {
      text += "[]";
      return;
    }
    text += "[\n";
    bool first = true;
    for (const nlohmann::json& item : value) {
      if (!first) text += ",\n";
      first = false;
      text += indent;
      WriteJson(item, depth + 1, text);
    }
    text += "\n" + closing + "]";
  } else if (value.is_string()) {
    // With its default settings dump() throws on a string that is no valid UTF-8, so strings must
    // not reach the branch below.
    text += JsonQuoted(value.get_ref<const std::string&>());
  } else {
    text += value.dump();
  }
}

}  // namespace

std::string ReportText(const nlohmann::json& document) {
  std::string text;
  WriteJson(document, 0, text);
  return text + "\n";
}

nlohmann::json ReportDocument(const Invocation& invocation, const ReportFacts& facts, int exitCode,
                              bool interrupted, double seconds) {
  // Every key is set here, with null totals and an empty warnings array, so a run that stopped
  // early still gives a document with the same top-level keys.
  nlohmann::json document = {{"format", 1},
                             {"command", invocation.arguments},
                             {"subcommand", SubcommandName(invocation.subcommand)},
                             {"project", facts.projectFile},
                             {"configuration", facts.configuration},
                             {"dryRun", invocation.dryRun},
                             {"core", facts.core},
                             {"exitCode", exitCode},
                             {"interrupted", interrupted},
                             {"elapsedSeconds", seconds},
                             {"platforms", Platforms(facts.record.plans())},
                             {"files", Files(facts.record.files())},
                             {"totals", nullptr},
                             {"warnings", nlohmann::json::array()}};
  if (facts.totals) {
    const PublishCounts& totals = *facts.totals;
    // The last member tells a reader whether the figures were counted from the printed lines or
    // came from the observer.
    document["totals"] = {{"copied", totals.copied},
                          {"transformed", totals.transformed},
                          {"upToDate", totals.upToDate},
                          {"kept", totals.kept},
                          {"deleted", totals.deleted},
                          {"failed", totals.failed},
                          {"bytes", totals.bytes},
                          {"countedFrom", facts.totalsFromLines ? "lines" : "observer"}};
  }
  for (const CheckWarning& warning : facts.warnings) {
    document["warnings"].push_back({{"file", warning.file},
                                    {"line", warning.line},
                                    {"column", warning.column},
                                    {"severity", SeverityName(warning.severity)},
                                    {"code", warning.code},
                                    {"text", warning.text}});
  }
  return document;
}

bool WriteReport(const std::string& where, const nlohmann::json& document, std::ostream& out,
                 std::ostream& err) {
  const std::string text = ReportText(document);
  if (where == "-") {
    out << text;
    // The flush comes before the test because buffered text may fail only when it is pushed out;
    // without it a full disk could go unnoticed and true be returned.
    out.flush();
    if (out) return true;
    err << "deploycore: error: the report can not be written to standard output\n";
    return false;
  }
  // A value here is the reason for a failure; an empty optional means the file was written.
  if (const std::optional<std::string> reason = WriteOutputFile(where, text)) {
    err << "deploycore: error: the report " << ShownName(where)
        << " can not be written: " << *reason << "\n";
    return false;
  }
  return true;
}

bool ReportGoesToStandardOutput(const Invocation& invocation) {
  return invocation.reportFile && *invocation.reportFile == "-";
}

int ReportedRun(const Invocation& invocation, std::ostream& out, std::ostream& err,
                const std::function<int(std::ostream& lines, ReportFacts& facts)>& body) {
  // The body takes facts in any case, so they exist without a report too and are then dropped.
  ReportFacts facts;
  if (!invocation.reportFile) return body(out, facts);
  // A report that could not be written after the run would fail a run that
  // changed the disk already.
  if (!ReportGoesToStandardOutput(invocation)) {
    if (const std::optional<std::string> problem = OutputFileProblem(*invocation.reportFile)) {
      err << "deploycore: error: the report " << ShownName(*invocation.reportFile)
          << " can not be written: " << *problem << "; nothing was done\n";
      return kExitFailed;
    }
  }
  // A steady clock, so that setting the system time during a run can not bend the elapsed seconds
  // or make them negative.
  const auto start = std::chrono::steady_clock::now();
  // When the report takes `out`, the body's lines move to `err`, so that `out` holds nothing but
  // the JSON text.
  int code = body(ReportGoesToStandardOutput(invocation) ? err : out, facts);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // The document holds the code the body returned. A failed write below changes only what the
  // caller gets.
  const nlohmann::json document =
      ReportDocument(invocation, facts, code, Interrupted(), elapsed.count());
  // WriteReport stands left of && so that it runs whatever the code is; with the operands swapped,
  // a failed run would leave no report. Only kExitPublished is replaced, so a run that failed by
  // itself keeps its own code.
  if (!WriteReport(*invocation.reportFile, document, out, err) && code == kExitPublished) {
    code = kExitFailed;
  }
  return code;
}

}  // namespace deploycore::cli
