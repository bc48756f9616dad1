#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace deploycore::cli {

/// The level a text of the library was sent at.
enum class Level { Out, Verbose, Debug };

/// What the user asked to see: out lines and the verbose lines of what
/// changed (a file copied, merged or deleted) always; -v adds the other
/// verbose lines (every file up to date), -d the debug lines too; -q keeps
/// only the lines that report errors.
struct Verbosity {
  bool quiet = false;
  bool verbose = false;
  bool debug = false;
};

/// True when a text of this level is shown with this verbosity; `changed`:
/// the text is the verbose line of a file copied, merged or deleted.
bool Shows(const Verbosity& verbosity, Level level, std::string_view text, bool changed = false);

/// A text of the library as the console takes it: every carriage return and
/// line feed pair becomes a line feed (which a Windows console stream in text
/// mode writes as the pair again). Nothing else changes.
std::string ConsoleText(std::string_view text);

/// The text without one trailing line end ("\r\n" or "\n").
std::string_view WithoutLineEnd(std::string_view text);

/// Shows the library's texts on the console as the verbosity says, and hands
/// every text, shown or not, to the observers first (summary, progress).
class ConsoleOutput {
 public:
  /// Called with every text's level and its line without the line end.
  using Observer = std::function<void(Level level, std::string_view line)>;
  /// Shows a text by calling `write` (a progress line wipes itself before
  /// and draws itself again after it).
  using ShowThrough = std::function<void(const std::function<void()>& write)>;

  ConsoleOutput(std::ostream& out, Verbosity verbosity) : _Out(out), _Verbosity(verbosity) {}

  void addObserver(Observer observer) { _Observers.push_back(std::move(observer)); }
  void setShowThrough(ShowThrough showThrough) { _ShowThrough = std::move(showThrough); }

  /// One text from the library.
  void print(Level level, std::string_view text);

  /// The next text is the line of a file copied, merged or deleted (the
  /// core's observer says so right before the line).
  void markNextLineChanged() { _NextChanged = true; }
  /// Without an observer (a library loaded from a file): a verbose line is
  /// taken for a change by its message number (1 or 20), read from its text.
  void judgeChangesByMessageNumber() { _ByMessageNumber = true; }

  const Verbosity& verbosity() const { return _Verbosity; }
  /// True when a verbose line of no change (message 29, a file up to date)
  /// is shown.
  bool showsUnchangedVerboseLines() const {
    return !_Verbosity.quiet && (_Verbosity.verbose || _Verbosity.debug);
  }

 private:
  std::ostream& _Out;
  Verbosity _Verbosity;
  std::vector<Observer> _Observers;
  ShowThrough _ShowThrough;
  bool _NextChanged = false;
  bool _ByMessageNumber = false;
};

}  // namespace deploycore::cli
