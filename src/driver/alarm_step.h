// An alarm that the wall clock stepped over.
//
// The alarm test compares the time of day, as it reads at one moment of each
// pass, with the alarm text. When the wall clock moves forward between two
// such readings (a suspend and resume, the clock set by hand, an NTP step)
// from before the times that the text matches to after the last of them, no
// reading ever matches and the alarm would be lost. AlarmStepWatch tells when
// that has happened, so that the alarm sounds once at the reading that finds
// it. A step backward, or a start after the alarm time, passes over nothing.
//
// The time of day has no date, so the way from one reading to the next is
// known only up to whole days. It is taken as the one nearest to the time
// that the monotonic clock says passed between the readings (that clock
// never jumps, and stops while the machine sleeps): the wall clock's own
// jump is read as lying within 12 hours either way. So 23:50 -> 00:10 is
// twenty minutes forward across midnight, a step back of an hour is a step
// back and not 23 hours forward, and a jump of more than 12 hours is read
// the other way round (+13 h as -11 h). A pass that merely took long (the
// alarm's own 6.6 s) moves both clocks alike and is a forward way like any
// other: it passes over a matching time only when it started inside the
// matching times or skipped all of them, and only the latter counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velm {

class AlarmStepWatch {
 public:
  AlarmStepWatch() = default;
  // `alarm_text` is compared with the first characters of each time text, as
  // the alarm test compares it.
  explicit AlarmStepWatch(std::string alarm_text);

  // Whether the forward way from the reading `from` to the reading `to` (two
  // TimeTexts, "24:00:00" taken as midnight, read `elapsed_ns` apart on the
  // monotonic clock) passes over a whole second whose text begins with the
  // alarm text, while neither reading begins with it.
  [[nodiscard]] bool PassesOver(std::string_view from, std::string_view to,
                                std::int64_t elapsed_ns) const;

  // Takes a reading of the time of day and of the monotonic clock at the
  // same moment; returns PassesOver from the previous reading to this one
  // (false for the first).
  bool Observe(std::string_view time_text, std::int64_t monotonic_ns);

  // Whether `time_text` begins with the alarm text: the alarm test itself.
  [[nodiscard]] bool Matches(std::string_view time_text) const;

 private:
  struct Reading {
    std::string time_text;
    std::int64_t monotonic_ns;
  };
  std::string alarm_text_;
  // The first and last second of the day whose text the alarm text begins;
  // first_ > last_ when there is none. Time texts sort as the times do, so
  // the matching seconds are the ones between.
  std::int32_t first_ = 1;
  std::int32_t last_ = 0;
  std::optional<Reading> previous_;
};

}  // namespace velm
