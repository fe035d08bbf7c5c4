// Sends stderr elsewhere for a scope.
//
// Libraries under SDL print their own complaints on stderr while SDL looks
// for a display or a sound card that is not there (ALSA prints a dozen lines
// when a machine has no card, libwayland one when it finds no runtime
// directory). The platform reports each such failure in one line of its own,
// so while SDL searches, their output is kept aside (in an anonymous memory
// file) and dropped. Only for start-up, while the program has no other
// thread.
//
// A library may also end the process from in there (Xlib exits with status
// 1 when the X server closes the connection while SDL is starting). Then the
// kept output would be lost with the reason, so an exit handler puts stderr
// back and says what happened in one line: "velm: " and what the caller's
// `explain` makes of the last line the library printed, or else "velm: ended
// with status N while starting: " and that line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velm {

class QuietStderr {
 public:
  // The line (without the program's name or its end) that says why the
  // process ended, from the last line a library printed; empty when that
  // means nothing to the caller.
  using Explain = std::function<std::string(std::string_view last_line)>;

  explicit QuietStderr(Explain explain = {});
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  static void SayWhyAtExit(int status, void* self);

  int saved_ = -1;
  Explain explain_;
};

}  // namespace velm
