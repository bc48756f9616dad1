/*
 * Finds out which message template a printed line was filled from, by cutting each template at its
 * placeholders and checking that the fixed pieces stand in the line in order. The cut templates
 * are built once from the message table and shared by every lookup. The number search takes the
 * first template that fits, so their sorted order decides between rivals; the error test builds on
 * that number, after trying two texts that lie outside the table. Splitting starts from a known
 * number instead and lists each place where the middle piece could stand.
 */
#include "message_matcher.h"

#include <algorithm>
#include <string>

#include "messages/message_table.h"

namespace deploycore::cli {

namespace {

/// A template cut at its placeholders: "Copy %1 from %2" is "Copy ", " from ", "".
struct TemplatePieces {
  int number = 0;
  std::vector<std::string> pieces;
  // Bytes of all pieces together, the sort key of Templates(): "Copy %1 from %2" has 5 + 6 + 0 =
  // 11.
  std::size_t fixedLength = 0;
};

// The digit of a placeholder is dropped, so the pieces tell where arguments stand but not which
// number each had. A template with n placeholders gives n + 1 pieces, some of them perhaps empty.
TemplatePieces PiecesOf(int number, const std::string& text) {
  TemplatePieces result;
  result.number = number;
  std::string piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a percent sign followed by 1 to 9 is a placeholder; any other one, such as a last "%"
    // or "%0", stays as fixed text.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      result.pieces.push_back(piece);
      piece.clear();
      ++i;
    } else {
      piece += text[i];
    }
  }
  // Pushed even when empty: an empty last piece says that the template ends in a placeholder, so
  // the line may end in anything.
  result.pieces.push_back(piece);
  for (const std::string& fixed : result.pieces) result.fixedLength += fixed.size();
  return result;
}

/// The templates, most fixed text first, so the most specific one is tried first.
const std::vector<TemplatePieces>& Templates() {
  // Built on the first call and never changed after, so the pointers that TemplateOf returns stay
  // valid.
  static const std::vector<TemplatePieces> templates = [] {
    std::vector<TemplatePieces> all;
    for (const int number : MessageNumbers()) {
      all.push_back(PiecesOf(number, GetMessageTemplate(number)));
    }
    // Stable, so templates with equally much fixed text keep the order of MessageNumbers() and the
    // choice between them does not vary.
    std::stable_sort(all.begin(), all.end(), [](const TemplatePieces& a, const TemplatePieces& b) {
      return a.fixedLength > b.fixedLength;
    });
    return all;
  }();
  return templates;
}

const TemplatePieces* TemplateOf(int number) {
  for (const TemplatePieces& candidate : Templates()) {
    if (candidate.number == number) return &candidate;
  }
  return nullptr;
}

// Placeholders stand for any text, the empty one included. Taking each middle piece at its
// earliest place leaves the most room for the later ones, so no other placing has to be tried.
bool Fits(const TemplatePieces& pieces, std::string_view line) {
  const std::vector<std::string>& fixed = pieces.pieces;
  // Without a placeholder the whole line must be equal; the prefix and suffix tests below would
  // let extra text in between pass.
  if (fixed.size() == 1) return line == fixed.front();
  const std::string& first = fixed.front();
  const std::string& last = fixed.back();
  // Keeps the first and last piece from sharing characters, and the subtractions below from
  // wrapping: pieces "ab" and "ba" need four characters, so "aba" does not fit.
  if (line.size() < first.size() + last.size()) return false;
  if (line.substr(0, first.size()) != first) return false;
  if (line.substr(line.size() - last.size()) != last) return false;
  // The middle pieces in order, each as early as it can stand.
  std::size_t at = first.size();
  const std::size_t end = line.size() - last.size();
  for (std::size_t i = 1; i + 1 < fixed.size(); ++i) {
    // The search ends where the last piece begins, so a middle piece cannot borrow characters from
    // it.
    const std::size_t found = line.substr(0, end).find(fixed[i], at);
    if (found == std::string_view::npos) return false;
    at = found + fixed[i].size();
  }
  return true;
}

/// Lines the driver prints about a deploy file's structure, outside the table.
constexpr std::string_view kStructureErrors[] = {kNoDeployElementText, kNoPlatformElementText};

// The table's messages that count as errors. A message left out of this list is taken for an
// ordinary line, whatever its wording.
constexpr int kErrorMessages[] = {kMessageCopyFailed,
                                  kMessageCreateDirectoryFailed,
                                  kMessageDeployFileUnreadable,
                                  kMessageTargetWithoutName,
                                  kMessageBadDeployValue,
                                  kMessageBadIgnoreAssetsValue,
                                  kMessageDeleteFailed,
                                  kMessageOutsideDestination,
                                  kMessageBadPlatformName,
                                  kMessageBadConfigurationName,
                                  kMessageConfigFileUnreadable,
                                  kMessageNameDiffersInCase,
                                  kMessageSourceChanged,
                                  kMessageSourceFolderUnreadable,
                                  kMessageDestinationFolderUnlisted,
                                  kMessageUnnamableEntry,
                                  kMessageSeveralInOtherCase,
                                  kMessagePathTooLong,
                                  kMessagePlatformWithoutName,
                                  kMessageDeployRuleFindsNoFile,
                                  kMessageDeployRuleFileMissing,
                                  kMessageBuildResultMissing,
                                  kMessageProjectFolderUnreadable,
                                  kMessageProjectFolderIsAFile,
                                  kMessageNoProjectFolder,
                                  kMessageTopElementDiffers,
                                  kMessageOtherRunPublishing,
                                  kMessageLockFailed,
                                  kMessageStoppedUnexpectedly};

}  // namespace

int MessageNumberOf(std::string_view line) {
  for (const TemplatePieces& candidate : Templates()) {
    if (Fits(candidate, line)) return candidate.number;
  }
  return 0;
}

bool IsErrorLine(std::string_view line) {
  for (std::string_view prefix : kStructureErrors) {
    // On a line shorter than the prefix, substr gives just the line, which then compares unequal.
    // What follows the prefix is free.
    if (line.substr(0, prefix.size()) == prefix) return true;
  }
  const int number = MessageNumberOf(line);
  // A line that fits no template has number 0, which is not in the list, so it is no error.
  return std::find(std::begin(kErrorMessages), std::end(kErrorMessages), number) !=
         std::end(kErrorMessages);
}

// The views point into the text behind `line`, which must outlive the result. Each pair is in the
// order of the line, whatever numbers the placeholders have.
std::vector<std::pair<std::string_view, std::string_view>> SplitTwoArguments(
    int number, std::string_view line) {
  std::vector<std::pair<std::string_view, std::string_view>> splits;
  const TemplatePieces* pieces = TemplateOf(number);
  // Three pieces mean exactly two placeholders. Fits also makes sure that the line is long enough
  // for the subtraction below.
  if (pieces == nullptr || pieces->pieces.size() != 3 || !Fits(*pieces, line)) return splits;
  const std::string& first = pieces->pieces[0];
  const std::string& middle = pieces->pieces[1];
  const std::string& last = pieces->pieces[2];
  const std::string_view inner =
      line.substr(first.size(), line.size() - first.size() - last.size());
  // Moves on by one character, not by the length of the middle piece, so that overlapping
  // occurrences are found too.
  for (std::size_t at = inner.find(middle); at != std::string_view::npos;
       at = inner.find(middle, at + 1)) {
    splits.emplace_back(inner.substr(0, at), inner.substr(at + middle.size()));
  }
  return splits;
}

}  // namespace deploycore::cli
