// Reading the command line: the requests for help, the version and the
// question, and the options of the command tail.
#include "driver/options.h"

#include "base/text.h"

namespace velm {

InfoRequest InfoRequestOf(std::string_view command_line) {
  if (command_line == "--help") return InfoRequest::kHelp;
  if (command_line == "--version") return InfoRequest::kVersion;
  if (command_line == "--ask") return InfoRequest::kAsk;
  return InfoRequest::kNone;
}

Options ReadOptions(std::string_view command_tail) {
  Options o;
  o.command_text = UpperCasedWithoutLeadingBlanks(command_tail);
  if (o.command_text.empty()) return o;
  o.alarm_set = Contains(o.command_text, ":");
  o.alarm_text = FirstChars(o.command_text, 5);
  o.quit_on_alarm = Contains(o.command_text, "QUIT");
  o.quiet_mode = Contains(o.command_text, "QUIET");
  return o;
}

}  // namespace velm
