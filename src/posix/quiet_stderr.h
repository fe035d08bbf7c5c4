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
// A library may also end the process from in there: Xlib exits with status
// 1 when the X server closes the connection while SDL is starting. Then the
// kept output would be lost with the reason, so an exit handler (registered
// with the descriptor of the real stderr as its argument, so that nothing is
// global) puts stderr back and says what happened in one line: "velm: lost
// the display :N while starting (its X server closed the connection)", or
// the last line the library printed.
#pragma once

namespace velm {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace velm
