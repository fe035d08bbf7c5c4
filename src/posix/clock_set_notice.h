// A descriptor that becomes readable when the wall clock is set.
//
// A timer on CLOCK_REALTIME, armed far in the future with
// TFD_TIMER_CANCEL_ON_SET: the kernel cancels it, and wakes a poll on it,
// whenever the clock is set (by hand, by NTP's step, on resume from
// suspend). The platform's wait watches it beside the display, so the new
// time is on the screen at once rather than at the next monotonic turn.
// Steps that set no clock (a preloaded time faker, a new time zone) give no
// notice; they still show at the next turn, within a second.
#pragma once

namespace velm {

class ClockSetNotice {
 public:
  // Without a timerfd (an old kernel, a sandbox) fd() is -1 and the wait
  // goes on without notices.
  ClockSetNotice();
  ~ClockSetNotice();
  ClockSetNotice(const ClockSetNotice&) = delete;
  ClockSetNotice& operator=(const ClockSetNotice&) = delete;

  [[nodiscard]] int fd() const { return fd_; }

  // After the descriptor was readable: true when the clock was set. Arms
  // the timer again either way. A timer that keeps firing without a set
  // (a time faker that moves its deadline into the past) is given up.
  bool Take();

 private:
  void Arm();

  int fd_ = -1;
  int fired_without_set_ = 0;
};

}  // namespace velm
