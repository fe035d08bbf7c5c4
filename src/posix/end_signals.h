// Signals as requests to end the program: by default SIGINT, SIGTERM and
// SIGHUP, or any other set (velm-record takes every signal whose default
// would end it, so that it can remove its temporary files first).
//
// Instead of handlers (whose flag would have to be a global), the signals
// are blocked in the program's thread before any other thread starts, so
// every thread inherits the mask and a signal stays pending for the process
// until Arrived() or Take() takes it. fd() polls readable while one is
// pending, so a wait that watches it (the desktop's one ppoll, an output of
// velm-record's waiting for a pipe) wakes as the signal comes; the program
// takes it at its next event pump. A signal that the program was started to
// ignore (nohup, or SIGINT for a job that a script put in the background) is
// left ignored.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace velm {

// SIGINT, SIGTERM and SIGHUP: the ways a person or a session asks to end.
[[nodiscard]] std::vector<int> RequestSignals();
// Every signal whose default action ends the process and that comes from
// outside it: the requests, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
// the timers' and limits' signals, SIGIO, SIGPWR, SIGSTKFLT and the real-time
// signals. Not SIGKILL (it cannot be caught), and not the signals of the
// program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGABRT): the kernel delivers a fault at once even when it is blocked,
// and taking one sent from outside as a request would hide a real one.
[[nodiscard]] std::vector<int> TerminatingSignals();
// "TERM", "USR1", "RTMIN+3": the signal's name without "SIG".
[[nodiscard]] std::string SignalName(int signal_number);

class EndSignals {
 public:
  // Blocks `signals` in the calling thread (and the threads it starts from
  // now on), except those the program was started to ignore.
  explicit EndSignals(const std::vector<int>& signals = RequestSignals());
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
