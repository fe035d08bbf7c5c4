// The alarm's notice and attention request, once per alarm.
#include "driver/alarm_notice.h"

#include <utility>

#include "console/text/code_page.h"

namespace velm {

std::string AlarmNotice::BodyFor(std::string_view alarm_text) {
  return "Alarm: " + Cp437ToUtf8(alarm_text);
}

void AlarmNotice::AlarmSounds(std::string_view alarm_text) {
  if (!episode_.Begins(console_.MonotonicNs())) return;
  console_.RequestAttention();
  const std::string problem = console_.Notify(kSummary, BodyFor(alarm_text));
  if (problem.empty() || std::exchange(failure_said_, true) || !say_) return;
  say_("the alarm was not shown as a desktop notification (" + problem + ")");
}

}  // namespace velm
