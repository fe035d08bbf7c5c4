#include "driver/options.h"

#include "console/text.h"

namespace velm {

Options ReadOptions(std::string_view command_tail) {
  Options o;
  const std::size_t first = command_tail.find_first_not_of(' ');
  if (first != std::string_view::npos) o.CommandText = std::string(command_tail.substr(first));
  for (char& c : o.CommandText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (o.CommandText.empty()) return o;
  o.AlarmSet = Contains(o.CommandText, ":");
  o.AlarmText = FirstChars(o.CommandText, 5);
  o.QuitOnAlarm = Contains(o.CommandText, "QUIT");
  o.QuietMode = Contains(o.CommandText, "QUIET");
  return o;
}

}  // namespace velm
