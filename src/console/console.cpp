#include "console/console.h"

#include <algorithm>

#include "console/code_page.h"
#include "console/errors.h"
#include "console/text.h"
#include "console/time_of_day.h"

namespace velm {

namespace {
constexpr std::int64_t kMaxSleepNs = 100'000'000;  // a wall-clock step shows within this
}

Console::Console(Platform& platform, const Font& font, std::string_view command_line)
    : platform_(platform), screen_(font) {
  std::string tail = Utf8ToCp437(command_line);
  const std::size_t cut = tail.find_first_of(std::string_view("\r\0", 2));
  if (cut != std::string::npos) tail.resize(cut);
  command_tail_ = UpperCasedWithoutLeadingBlanks(tail);
}

std::string Console::CommandTail() const { return command_tail_; }

std::string Console::TimeOfDay() {
  std::string text = TimeTextAt(platform_.LocalTimeOfDayNs());
  if (spin_armed_ && text != spin_time_text_) Disarm();
  last_time_text_ = text;
  return text;
}

void Console::Present() {
  const Rect changed = screen_.TakeDirty();
  platform_.Present(screen_.Frame(), changed);
  if (on_presented_) on_presented_();
}

void Console::Service() {
  if (screen_.IsDirty()) Present();
  if (platform_.PumpEvents(keys_)) EndProgram();
}

void Console::WaitUntil(std::int64_t deadline_ns) {
  for (;;) {
    Service();
    const std::int64_t now = platform_.MonotonicNs();
    if (now >= deadline_ns) return;
    platform_.WaitUntil(std::min(deadline_ns, now + kMaxSleepNs));
  }
}

std::string Console::PollKey() {
  Service();
  if (auto key = keys_.Pop()) {
    Disarm();
    return key->Text();
  }
  // A second empty poll with nothing read in between but an unchanged time:
  // the program is spinning, so sleep until the text can change.
  if (spin_armed_ && !screen_.IsDirty()) {
    const std::int64_t wall = platform_.LocalTimeOfDayNs();
    if (TimeTextAt(wall) == spin_time_text_) {
      const std::int64_t sleep = std::min(NextTimeTextChange(wall) - wall, kMaxSleepNs);
      platform_.WaitUntil(platform_.MonotonicNs() + std::max<std::int64_t>(sleep, 0));
      Service();
    }
  }
  spin_armed_ = true;
  spin_time_text_ = last_time_text_;
  return {};
}

void Console::PlayTone(int frequency, float duration_ticks) {
  Disarm();
  if (frequency < 37 || frequency > 32767 || !(duration_ticks >= 0.0f) ||
      duration_ticks > 65535.0f) {
    throw IllegalFunctionCall();
  }
  if (duration_ticks == 0.0f) {
    platform_.SilenceFrom(tones_.Silence(GridNow()));
    return;
  }
  const std::int64_t units = ToneUnits(duration_ticks);
  if (units == 0) return;
  for (;;) {
    const std::int64_t now = GridNow();
    if (!tones_.MustWait(now)) {
      platform_.QueueTone(tones_.Append(frequency, units, now));
      return;
    }
    WaitUntil(NsOfGrid(tones_.FreeAt(now)));
  }
}

void Console::Pause(std::int64_t ns) {
  Disarm();
  WaitUntil(platform_.MonotonicNs() + ns);
}

void Console::EndProgram() {
  if (!ended_) {
    ended_ = true;
    platform_.SilenceFrom(tones_.Silence(GridNow()));
    if (screen_.IsDirty()) Present();
    platform_.Shutdown();
  }
  throw ProgramEnded{};
}

}  // namespace velm
