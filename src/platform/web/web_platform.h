// The browser platform: the program in a page, on one thread, with no busy
// loop. Its waits give the page back to the browser (Emscripten's ASYNCIFY
// unwinds the program's stack into a promise and rewinds it when a timer, a
// key or a resize resolves it), so the program's loops stay as they are.
//
// Beside the console's screen the page has what a browser needs: the
// question as a text input (an on-screen keyboard types into it), a notice
// while the page may not sound, the alarm's warning, a button that ends
// the clock, a text alternative of the screen and a live region for screen
// readers. The entry tells the platform what to show there.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace velm {

class WebPlatform : public Platform {
 public:
  // The address's command tail: what follows "?" in the page's address,
  // "+" and "%20" as blanks, percent escapes decoded (UTF-8).
  [[nodiscard]] virtual std::string AddressTail() = 0;

  // The question for the tail is on the screen: the page shows `question`
  // as its text input's label, the input holding at most `most_characters`.
  virtual void ShowQuestion(std::string_view question, int most_characters) = 0;
  // The answer as it stands (UTF-8), the warning about the alarm it would
  // set (empty when none is due) and whether it sets an alarm at all.
  virtual void ShowAnswer(std::string_view answer, std::string_view warning, bool sets_alarm) = 0;
  // The clock starts: with the alarm `alarm_text` (its compared characters,
  // UTF-8; empty for none) and the warning about it (empty when none).
  virtual void ShowClock(std::string_view alarm_text, std::string_view warning) = 0;
  // Tells the reader that the clock has ended, or that none was started
  // (Escape at the question), and how to start it again.
  virtual void ShowEnded(bool clock_started) = 0;
};

// Takes over the page's canvas, keys and sound.
[[nodiscard]] std::unique_ptr<WebPlatform> CreateWebPlatform();

}  // namespace velm
