// The console's services over its platform: the command tail in code page
// 437, presenting the screen and taking keys at every poll and wait, the wait
// for the next turn of the time of day, the tone player's checks and waits,
// and the end of the program.
#include "console/console.h"

#include <algorithm>

#include "base/errors.h"
#include "base/text.h"
#include "console/text/code_page.h"
#include "console/time_of_day.h"

namespace velm {

Console::Console(Platform& platform, const Font& font, std::string_view command_line)
    : platform_(platform), screen_(font) {
  std::string tail = Utf8ToCp437(command_line);
  const std::size_t cut = tail.find_first_of(std::string_view("\r\0", 2));
  if (cut != std::string::npos) tail.resize(cut);
  command_tail_ = UpperCasedWithoutLeadingBlanks(tail);
}

std::string Console::CommandTail() const { return command_tail_; }

std::string Console::TimeOfDay() {
  last_time_text_ = TimeTextAt(platform_.LocalTimeOfDayNs());
  return last_time_text_;
}

void Console::Present() {
  const Rect changed = screen_.TakeDirty();
  platform_.Present(screen_.Frame(), changed);
  if (on_presented_) on_presented_();
}

void Console::PresentAndTakeInput() {
  if (screen_.IsDirty()) Present();
  if (platform_.PumpEvents(keys_)) EndProgram();
}

void Console::WaitUntil(std::int64_t deadline_ns) {
  for (;;) {
    PresentAndTakeInput();
    const std::int64_t now = platform_.MonotonicNs();
    if (now >= deadline_ns) return;
    platform_.WaitUntil(deadline_ns);
  }
}

std::string Console::PollKey() {
  PresentAndTakeInput();
  if (auto key = keys_.Pop()) return key->Text();
  return {};
}

void Console::WaitForTimeTextChangeFrom(std::string_view text) {
  PresentAndTakeInput();
  if (!keys_.empty()) return;
  // Without a wall-clock notice the platform's wait still ends at the
  // monotonic instant of the next turn, so a step of the wall clock shows
  // within a second.
  const std::int64_t wall = platform_.LocalTimeOfDayNs();
  if (TimeTextAt(wall) != text) return;
  const std::int64_t sleep = std::max<std::int64_t>(NextTimeTextChange(wall) - wall, 0);
  platform_.WaitUntil(platform_.MonotonicNs() + sleep);
  PresentAndTakeInput();
}

void Console::PlayTone(int frequency, float duration_ticks) {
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

void Console::Pause(std::int64_t ns) { WaitUntil(platform_.MonotonicNs() + ns); }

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
