// The tone log of a whole run read as a listener would: which tones are
// ticks, where the chimes and the alarms begin, and at what time of day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/sound/tone_queue.h"
#include "support/virtual_run.h"

namespace velm::test {

// Tone lengths are in units of the tone timer's grid, thirty-seconds of a
// clock tick.

// The tick of an even second and the tock of an odd one.
inline constexpr int kTickHz = 383;
inline constexpr int kTockHz = 55;
inline constexpr std::int64_t kTickUnits = 3;

inline bool IsTick(const Tone& t) {
  return t.length == kTickUnits && (t.frequency == kTickHz || t.frequency == kTockHz);
}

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
  [[nodiscard]] std::int64_t At(std::size_t i) const {
    return start_ + NsOfGrid(result_.tones[i].start);
  }

  // Where each chime begins: a strike at 100 Hz, the body at 236 or 237 Hz,
  // then ten strikes at 150 Hz.
  [[nodiscard]] std::vector<std::size_t> Chimes() const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + kChimeTones <= result_.tones.size(); ++i) {
      const Tone& strike = result_.tones[i];
      const Tone& body = result_.tones[i + 1];
      bool match = strike.frequency == kFirstStrikeHz && strike.length == kStrikeUnits &&
                   (body.frequency == kBodyLowHz || body.frequency == kBodyHighHz) &&
                   body.length == kBodyUnits;
      for (std::size_t k = 2; match && k < kChimeTones; ++k) {
        match = result_.tones[i + k].frequency == kLaterStrikeHz &&
                result_.tones[i + k].length == kStrikeUnits;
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

  // The signatures the tones are known by.
  // The chime.
  static constexpr int kFirstStrikeHz = 100;
  static constexpr int kBodyLowHz = 236;
  static constexpr int kBodyHighHz = 237;
  static constexpr int kLaterStrikeHz = 150;
  static constexpr std::int64_t kStrikeUnits = 16;
  static constexpr std::int64_t kBodyUnits = 198;
  static constexpr std::size_t kLaterStrikes = 10;
  static constexpr std::size_t kChimeTones = 2 + kLaterStrikes;

  // The alarm: four cycles, each a warble (tones between 2000 and 2121 Hz)
  // and a rise (from 1010 Hz in steps of 10 Hz); then a sweep up from 100 Hz
  // and a sweep down, in steps of 10 Hz.
  static constexpr std::size_t kCycles = 4;
  static constexpr std::size_t kWarbleTones = 40;
  static constexpr int kWarbleLowHz = 2000;
  static constexpr int kWarbleHighHz = 2121;
  static constexpr std::int64_t kWarbleUnits = 3;
  static constexpr std::size_t kRiseTones = 100;
  static constexpr int kRiseBaseHz = 1000;  // the rise's tone c (from 1) is at base + c steps
  static constexpr std::int64_t kRiseUnits = 1;
  static constexpr std::size_t kCycleTones = kWarbleTones + kRiseTones;
  static constexpr std::size_t kSweepTones = 491;  // up, and again down
  static constexpr int kSweepBaseHz = 100;
  static constexpr std::int64_t kSweepUnits = 3;
  static constexpr int kStepHz = 10;
  static constexpr std::size_t kAlarmHead = kCycles * kCycleTones + kSweepTones;
  static constexpr std::size_t kAlarmTones = kAlarmHead + kSweepTones;

 private:
  [[nodiscard]] bool IsAlarmHead(std::size_t i) const {
    for (std::size_t cycle = 0; cycle < kCycles; ++cycle) {
      const std::size_t first = i + cycle * kCycleTones;
      for (std::size_t k = 0; k < kWarbleTones; ++k) {
        const Tone& t = result_.tones[first + k];
        if (t.length != kWarbleUnits || t.frequency < kWarbleLowHz || t.frequency > kWarbleHighHz)
          return false;
      }
      for (std::size_t c = 1; c <= kRiseTones; ++c) {
        const Tone& t = result_.tones[first + kWarbleTones - 1 + c];
        if (t.length != kRiseUnits || t.frequency != kRiseBaseHz + kStepHz * static_cast<int>(c))
          return false;
      }
    }
    for (std::size_t k = 0; k < kSweepTones; ++k) {
      const Tone& t = result_.tones[i + kCycles * kCycleTones + k];
      if (t.length != kSweepUnits || t.frequency != kSweepBaseHz + kStepHz * static_cast<int>(k))
        return false;
    }
    return true;
  }

  std::int64_t start_;
  RecordResult result_;
};

}  // namespace velm::test
