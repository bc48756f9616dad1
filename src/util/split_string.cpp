#include "util/split_string.h"

namespace deploycore {

namespace {

/// The piece without its leading and trailing spaces.
std::string TrimSpaces(const std::string& text, std::size_t begin, std::size_t end) {
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

void AddPiece(std::vector<std::string>& pieces, std::string piece) {
  if (!piece.empty()) pieces.push_back(std::move(piece));
}

}  // namespace

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Characters are compared one at a time, so only a one-character delimiter matches.
    if (delimiter.size() == 1 && text[i] == delimiter[0]) {
      AddPiece(pieces, TrimSpaces(text, pieceStart, i));
      pieceStart = i + 1;
    }
  }
  if (pieceStart < text.size()) AddPiece(pieces, TrimSpaces(text, pieceStart, text.size()));
  return pieces;
}

}  // namespace deploycore
