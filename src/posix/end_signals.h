// SIGINT, SIGTERM and SIGHUP as requests to end the program.
//
// Instead of handlers (whose flag would have to be a global), the three
// signals are blocked in the program's thread before any other thread
// starts, so every thread inherits the mask and a signal stays pending for
// the process until Arrived() takes it. The program notices it at its next
// event poll, which comes within 100 ms since no wait is longer. A signal
// that the program was started to ignore (nohup, or SIGINT for a job that a
// script put in the background) is left ignored.
#pragma once

#include <csignal>

namespace velm {

class EndSignals {
 public:
  // Blocks the three signals in the calling thread (and the threads it
  // starts from now on).
  EndSignals();
  // Takes any that are pending and restores the thread's signal mask.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // True once one of the signals has arrived (it stays true).
  bool Arrived();
  // Takes one pending signal and gives its number; 0 when none is pending.
  int Take();
  // Whether one is pending, without taking it.
  [[nodiscard]] bool Pending() const;
  // A descriptor that polls readable while one is pending (-1 if the system
  // refused one); reading it is not needed, Arrived() takes the signal.
  [[nodiscard]] int fd() const { return fd_; }

 private:
  sigset_t set_{};
  sigset_t previous_{};
  int fd_ = -1;
  bool arrived_ = false;
};

}  // namespace velm
