// The program's options, read from the command tail: an alarm time (any
// text with a colon, its first five characters compared with the time of
// day) and the words QUIT and QUIET, in any letter case.
#pragma once

#include <string>
#include <string_view>

namespace velm {

struct Options {
  std::string command_text;    // the tail, leading blanks removed, a-z upper-cased
  bool alarm_set = false;      // the tail contains ':'
  std::string alarm_text;      // its first five characters
  bool quit_on_alarm = false;  // contains "QUIT"
  bool quiet_mode = false;     // contains "QUIET"
  friend bool operator==(const Options&, const Options&) = default;
};

// The words that, as the whole command line (the arguments after the
// program name joined by single blanks), ask for the usage or the version
// instead of the clock, or for the clock after a question for its tail.
// Exactly "--help", "--version" or "--ask": with anything else beside them,
// or in another letter case, the line is a command tail as always ("--HELP"
// is a clock without alarm).
enum class InfoRequest { kNone, kHelp, kVersion, kAsk };
[[nodiscard]] InfoRequest InfoRequestOf(std::string_view command_line);

// Reads the options from a command tail (as CommandTail gives it, or raw:
// leading blanks are removed and a-z upper-cased here too).
[[nodiscard]] Options ReadOptions(std::string_view command_tail);

}  // namespace velm
