// The console services that the whole program stands on: the screen (Screen), the
// command tail, the time of day, the key poll, the tone player, the random
// generator and the end of the program.
//
// A Console owns the console's state (screen, key buffer, tone queue,
// random seed) and reaches the machine only through its Platform, so a test
// builds one on the virtual platform in a line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/input/keyboard.h"
#include "console/platform.h"
#include "console/random.h"
#include "console/screen/screen.h"
#include "console/sound/tone_queue.h"
#include "console/text/font.h"

namespace velm {

class Console {
 public:
  // `command_line` is the arguments after the program name joined by single
  // blanks, as UTF-8; it is converted to code page 437 here.
  Console(Platform& platform, const Font& font, std::string_view command_line);

  Screen& screen() { return screen_; }
  [[nodiscard]] const Screen& screen() const { return screen_; }

  // What follows the program name, up to the first carriage return or NUL,
  // leading blanks removed, a-z turned into A-Z; other characters and
  // trailing blanks unchanged. Code page 437 bytes.
  [[nodiscard]] std::string CommandTail() const;

  // "hh:mm:ss" from a fresh reading of the wall clock (see time_of_day.h).
  std::string TimeOfDay();

  // The platform's clocks, read afresh: the wall clock's time of day and
  // the monotonic clock, in nanoseconds (see platform.h). Neither changes
  // what TimeOfDay last read.
  [[nodiscard]] std::int64_t LocalTimeOfDayNs() { return platform_.LocalTimeOfDayNs(); }
  [[nodiscard]] std::int64_t MonotonicNs() { return platform_.MonotonicNs(); }

  // Never waits for a key: "" when none is waiting, else one key's text
  // (one character, or a zero byte and the scan code).
  std::string PollKey();

  // Sleeps until the time of day's text may differ from `text` (the next
  // half second of the wall clock, or at once when it already differs), a
  // key or other input arrives, or the platform is asked to end. A wait for
  // the next second that calls it between its polls, with the text it last
  // read, sees the same states as a busy loop, at the cost of one wake-up a
  // second; what other callers read meanwhile makes no difference.
  void WaitForTimeTextChangeFrom(std::string_view text);

  // Queues a square-wave tone (37-32767 Hz, 0-65535 clock ticks) on the tone
  // timer, first waiting while two tones wait to start or the sounding one
  // has two or more thirty-seconds left. A duration of exactly 0 silences the
  // speaker and empties the queue; one too short to sound does nothing.
  void PlayTone(int frequency, float duration_ticks);

  // A timed pause in which the screen is shown as it stands.
  void Pause(std::int64_t ns);

  float NextRandom() { return random_.NextRandom(); }

  // A notice for the person outside the screen, and a request for their
  // attention (see Platform::Notify and Platform::RequestAttention): the
  // summary and body are UTF-8; returns "" or why it was not shown.
  std::string Notify(std::string_view summary, std::string_view body) {
    return platform_.Notify(summary, body);
  }
  void RequestAttention() { platform_.RequestAttention(); }

  // Silences the speaker, empties the tone queue, releases the display and
  // ends the program (throws ProgramEnded, which the program's entry turns
  // into exit status 0).
  [[noreturn]] void EndProgram();

  // The tone timer's last boundary passed, for tests and tools.
  [[nodiscard]] std::int64_t GridNow() { return GridAt(platform_.MonotonicNs()); }

  // Called right after each present (for VELM_TRACE).
  void OnPresented(std::function<void()> observer) { on_presented_ = std::move(observer); }
  // The text of the latest TimeOfDay reading, whoever took it (for the
  // trace; nothing in the console depends on it).
  [[nodiscard]] const std::string& LastTimeText() const { return last_time_text_; }

 private:
  // Presents the screen if it changed, takes pending input, and ends the
  // program when the platform asks for it.
  void PresentAndTakeInput();
  void Present();
  // Sleeps until `deadline_ns` (monotonic), serving input and the screen
  // whenever the platform's wait ends early.
  void WaitUntil(std::int64_t deadline_ns);

  Platform& platform_;
  Screen screen_;
  KeyBuffer keys_;
  ToneQueue tones_;
  RandomGenerator random_;
  std::string command_tail_;
  std::string last_time_text_;  // of the latest TimeOfDay reading
  bool ended_ = false;
  std::function<void()> on_presented_;
};

}  // namespace velm
