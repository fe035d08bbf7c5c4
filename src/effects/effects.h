// The sound effects: the chime and the alarm, and the length of the tick
// and the tock that the driver plays.
#pragma once

#include "console/console.h"

namespace velm {

inline constexpr float kTickTockDuration = 0.1f;  // clock ticks, sounds 3/32 tick

class SoundEffects {
 public:
  explicit SoundEffects(Console& console) : console_(console) {}

  // 100 Hz opening, a 236/237 Hz body (one random value), ten 150 Hz tones.
  void PlayChime();
  // Four cycles of warble (40 random pitches) and rise, then the sweeps up
  // and down: 1542 tones and 160 random values.
  void PlayAlarm();

 private:
  Console& console_;
};

}  // namespace velm
