// The program's options, read from the command tail: an alarm time (any
// text with a colon, its first five characters compared with the time of
// day) and the words QUIT and QUIET, in any letter case.
#pragma once

#include <string>
#include <string_view>

namespace velm {

struct Options {
  std::string CommandText;  // the tail, leading blanks removed, a-z upper-cased
  bool AlarmSet = false;    // the tail contains ':'
  std::string AlarmText;    // its first five characters
  bool QuitOnAlarm = false; // contains "QUIT"
  bool QuietMode = false;   // contains "QUIET"
  friend bool operator==(const Options&, const Options&) = default;
};

// The two words that, as the whole command line (the arguments after the
// program name joined by single blanks), ask for the usage or the version
// instead of the clock. Exactly "--help" or "--version": with anything else
// beside them, or in another letter case, the line is a command tail as
// always ("--HELP" is a clock without alarm).
enum class InfoRequest { kNone, kHelp, kVersion };
[[nodiscard]] InfoRequest InfoRequestOf(std::string_view command_line);

// Reads the options from a command tail (as CommandTail gives it, or raw:
// leading blanks are removed and a-z upper-cased here too).
[[nodiscard]] Options ReadOptions(std::string_view command_tail);

}  // namespace velm
