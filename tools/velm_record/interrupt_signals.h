// The signals that would end velm-record, taken while it runs: SIGINT,
// SIGTERM, SIGHUP and every other whose default ends the process (see
// TerminatingSignals).
//
// They are blocked for the whole command, so a signal stays pending
// until the recorder looks: at every presented screen, and while an output
// waits for a reader or for room in a pipe (fd() wakes that wait). The run
// then stops by an exception, every temporary file goes with its writer,
// and the command exits with 128 + the signal's number, as a shell reports
// a process the signal ended. A signal the command was started to ignore
// (nohup, and SIGPIPE, which main ignores so that a reader that goes away
// is a write error) stays ignored.
#pragma once

#include <stdexcept>
#include <string>

#include "posix/end_signals.h"

namespace velm {

// The run was stopped by a signal.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal_number);
  [[nodiscard]] int signal_number() const { return signal_number_; }
  // 128 + the signal's number.
  [[nodiscard]] int exit_status() const { return 128 + signal_number_; }

 private:
  int signal_number_;
};

// The signals blocked for the whole command (velm-record has one thread):
// those still pending at the end are taken, so none ends the process on the
// way out, and the mask is restored.
class InterruptSignals {
 public:
  // Throws Interrupted when one of the signals has arrived (it takes it).
  void ThrowIfArrived() {
    if (const int taken = signals_.Take(); taken != 0) throw Interrupted(taken);
  }
  // Readable while a signal is pending; -1 when the system gave none.
  [[nodiscard]] int fd() const { return signals_.fd(); }

 private:
  EndSignals signals_{TerminatingSignals()};
};

}  // namespace velm
