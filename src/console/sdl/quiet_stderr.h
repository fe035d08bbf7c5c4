// Sends stderr to /dev/null for a scope.
//
// Libraries under SDL print their own complaints on stderr while SDL looks
// for a display or a sound card that is not there (ALSA prints a dozen lines
// when a machine has no card, libwayland one when it finds no runtime
// directory). The platform reports each such failure in one line of its own,
// so while SDL searches, their output is dropped. Only for start-up, while
// the program has no other thread.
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
