// The tone log of a whole run read as a listener would: which tones are
// ticks, where the chimes and the alarms begin, and at what time of day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/sound/tone_queue.h"
#include "support/virtual_run.h"

namespace velm::test {

// The 383 Hz tick or the 55 Hz tock.
inline bool IsTick(const Tone& t) { return t.length == 3 && (t.frequency == 383 || t.frequency == 55); }

// A whole run on the virtual platform and its tones, placed on the
// simulated time of day, with the chimes and alarms found in them by their
// signatures.
class Heard {
 public:
  explicit Heard(const VirtualRun& run)
      : start_(run.Options().start_ns_of_day), result_(run.Run()) {}

  [[nodiscard]] const std::vector<Tone>& tones() const { return result_.tones; }
  [[nodiscard]] const RecordResult& result() const { return result_; }
  // The time of day (not wrapped at midnight) at which tone i begins.
  [[nodiscard]] std::int64_t At(std::size_t i) const { return start_ + NsOfGrid(result_.tones[i].start); }

  // Where each chime begins: 100 Hz for 16, a 236 or 237 Hz body, ten 150 Hz.
  [[nodiscard]] std::vector<std::size_t> Chimes() const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + 12 <= result_.tones.size(); ++i) {
      bool match = result_.tones[i].frequency == 100 && result_.tones[i].length == 16 &&
                   (result_.tones[i + 1].frequency == 236 || result_.tones[i + 1].frequency == 237) &&
                   result_.tones[i + 1].length == 198;
      for (std::size_t k = 2; match && k < 12; ++k) {
        match = result_.tones[i + k].frequency == 150 && result_.tones[i + k].length == 16;
      }
      if (match) found.push_back(i);
    }
    return found;
  }

  // Where each alarm begins, known by its four warble-and-rise cycles and
  // its sweep up (the sweep down may be cut short by the end of the program).
  [[nodiscard]] std::vector<std::size_t> Alarms() const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + kAlarmHead <= result_.tones.size(); ++i) {
      if (IsAlarmHead(i)) found.push_back(i);
    }
    return found;
  }

  static constexpr std::size_t kAlarmTones = 1542;

 private:
  static constexpr std::size_t kAlarmHead = 4 * 140 + 491;

  [[nodiscard]] bool IsAlarmHead(std::size_t i) const {
    for (std::size_t cycle = 0; cycle < 4; ++cycle) {
      for (std::size_t k = 0; k < 40; ++k) {
        const Tone& t = result_.tones[i + cycle * 140 + k];
        if (t.length != 3 || t.frequency < 2000 || t.frequency > 2121) return false;
      }
      for (std::size_t c = 1; c <= 100; ++c) {
        const Tone& t = result_.tones[i + cycle * 140 + 39 + c];
        if (t.length != 1 || t.frequency != 1000 + 10 * static_cast<int>(c)) return false;
      }
    }
    for (std::size_t k = 0; k < 491; ++k) {
      const Tone& t = result_.tones[i + 560 + k];
      if (t.length != 3 || t.frequency != 100 + 10 * static_cast<int>(k)) return false;
    }
    return true;
  }

  std::int64_t start_;
  RecordResult result_;
};

}  // namespace velm::test
