#include "driver/options.h"

#include "console/text.h"

namespace velm {

InfoRequest InfoRequestOf(std::string_view command_line) {
  if (command_line == "--help") return InfoRequest::kHelp;
  if (command_line == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

Options ReadOptions(std::string_view command_tail) {
  Options o;
  o.CommandText = UpperCasedWithoutLeadingBlanks(command_tail);
  if (o.CommandText.empty()) return o;
  o.AlarmSet = Contains(o.CommandText, ":");
  o.AlarmText = FirstChars(o.CommandText, 5);
  o.QuitOnAlarm = Contains(o.CommandText, "QUIT");
  o.QuietMode = Contains(o.CommandText, "QUIET");
  return o;
}

}  // namespace velm
