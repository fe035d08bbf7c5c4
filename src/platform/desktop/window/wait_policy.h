// When the desktop platform sleeps, for how long, and when it pumps the
// window's events: the decisions, apart from the calls that carry them out.
//
// A wait lasts until its deadline (the next turn of the time text, up to a
// second away), unless input, a signal or a clock set ends it sooner. Where
// the window has a display link (X11, Wayland) the platform watches the
// display's socket itself and sleeps the whole wait in one call; under any
// other display the window's own event wait (SDL's) serves, in short slices
// so that an ending signal is seen soon, with a precise sleep for the last
// stretch that its whole milliseconds would overshoot.
//
// A pump of SDL's events costs a dozen system calls, so it is skipped when
// the display cannot have sent anything: right after a wait that timed out,
// or when a look at the socket finds nothing. A present may read events off
// the socket into Xlib's queue, so a pump always follows one.
//
// The clock's notice ends a wait at once when the wall clock is set, but
// after a set it rests until kClockSetRestNs have passed without one: a
// clock that is set over and over (a virtual machine's time sync can step
// it ten times a second) would otherwise wake the program at every step.
// A set while it rests shows at the next turn of the time text, within a
// second, as a step that gives no notice does.
#pragma once

#include <cstdint>

namespace velm {

class WaitPolicy {
 public:
  enum class SleepKind {
    kWatchDisplay,  // poll the display, the signals and the clock notice
    kWindowWait,    // the window's own event wait for a slice, in whole ms
    kPreciseSleep,  // a plain sleep to the deadline
  };
  struct Sleep {
    SleepKind kind;
    std::int64_t ns;
    friend bool operator==(const Sleep&, const Sleep&) = default;
  };
  enum class Pump { kSkip, kIfInputWaits, kNow };

  explicit WaitPolicy(bool display_watched) : display_watched_(display_watched) {}

  // The next sleep of a wait with `remaining_ns` (> 0) left.
  [[nodiscard]] Sleep NextSleep(std::int64_t remaining_ns) const;

  // What the next event pump does.
  Pump NextPump();

  void Presented() { pump_after_present_ = true; }
  // A sleep of the display's watch ended: `woken` when something became
  // readable, false when its time ran out.
  void Watched(bool woken) { last_watch_timed_out_ = !woken; }
  // The display is no longer watched (it was lost).
  void StopWatching() { display_watched_ = false; }

  static constexpr std::int64_t kClockSetRestNs = 10'000'000'000;
  // Whether a sleep at `now_ns` watches the clock's notice.
  [[nodiscard]] bool WatchesClockSet(std::int64_t now_ns) const {
    return now_ns >= clock_set_rest_until_ns_;
  }
  // The clock's notice said that the clock was set, at `now_ns` (or the
  // platform found it so while the notice rested).
  void ClockWasSet(std::int64_t now_ns) { clock_set_rest_until_ns_ = now_ns + kClockSetRestNs; }

 private:
  bool display_watched_;
  bool pump_after_present_ = true;     // something may wait in Xlib's or xcb's queues
  bool last_watch_timed_out_ = false;  // the last sleep timed out with nothing to read
  std::int64_t clock_set_rest_until_ns_ = INT64_MIN;  // the notice rests until then
};

}  // namespace velm
