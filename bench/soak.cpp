// The long-run soak: the whole program for DAYS simulated days on the
// virtual platform, with an alarm each day (without QUIT) and ticking on.
//
// It checks that
//   - every hourly chime sounds in the second that reads hh:00:00, once an
//     hour, except the hour whose minute 00 the alarm takes (the alarm plays
//     first and the chime test then finds the seconds past 00);
//   - the alarm sounds in every alarm minute, starting in the second that
//     reads hh:mm:00, back to back until the minute is over, and never
//     outside it;
//   - every other second ticks once, 383 Hz on even and 55 Hz on odd
//     seconds, and nothing else sounds;
//   - the resident memory stays flat: RSS and peak RSS grow by less than
//     1 MiB from the end of day 1 to the end;
//   - the screen at the end equals that of a fresh run at the same time of
//     day in the clock corner (x 0-199, y 0-139) and on text rows 1-4;
// and prints the real time each simulated day took.
//
// The tones are recognised as they are queued, by their signatures (chime:
// 100 Hz for 16/32 tick, then 236 or 237 Hz for 198/32, then ten 150 Hz;
// alarm: the 1542 tones of warble, rise and sweeps; tick and tock: 383 and
// 55 Hz for 3/32), and are not kept: the virtual platform's own tone log
// would grow by a tone a second and hide the program's memory.
//
// Usage: soak [ALARM] [DAYS]   (defaults 07:30 8; ALARM is hh:mm)
// Exits 1 when a check fails. bench/soak.sh builds it and runs 07:30 and
// 07:00.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/console.h"
#include "console/screen/framebuffer.h"
#include "console/sound/tone_queue.h"
#include "console/text/font.h"
#include "console/time_of_day.h"
#include "driver/program.h"
#include "platform/virtual/virtual_platform.h"
#include "startup/settings.h"

namespace {

using velm::kNsPerCentisecond;
using velm::kNsPerDay;
using velm::kNsPerSecond;
using velm::kSecondsPerDay;
using velm::Tone;

// The soak starts 30 s after midnight, so that DAYS days hold 24 x DAYS
// full hours and end away from any hour.
constexpr std::int64_t kStartNsOfDay = 30 * kNsPerSecond;
constexpr std::int64_t kFreshRunNs = 90 * kNsPerSecond;  // start-up takes about 9.5 s
constexpr int kAlarmTones = 1542;
constexpr int kChimeTones = 12;

// --- Tone signatures ---------------------------------------------------------

bool IsTick(const Tone& t) { return (t.frequency == 383 || t.frequency == 55) && t.length == 3; }
bool IsBannerTone(const Tone& t) {
  return t.frequency >= 4412 && t.frequency <= 4464 && t.length == 1;
}

bool ChimeToneFits(int i, const Tone& t) {
  if (i == 0) return t.frequency == 100 && t.length == 16;
  if (i == 1) return (t.frequency == 236 || t.frequency == 237) && t.length == 198;
  return t.frequency == 150 && t.length == 16;
}

// Four cycles of 40 warble tones (2000-2121 Hz) and a rise of 100
// (1010-2000 Hz, 1/32 tick), then the sweeps up and down 100-5000 Hz.
bool AlarmToneFits(int i, const Tone& t) {
  if (i < 560) {
    const int j = i % 140;
    if (j < 40) return t.frequency >= 2000 && t.frequency <= 2121 && t.length == 3;
    return t.frequency == 1000 + 10 * (j - 39) && t.length == 1;
  }
  if (i < 1051) return t.frequency == 100 + 10 * (i - 560) && t.length == 3;
  return t.frequency == 5000 - 10 * (i - 1051) && t.length == 3;
}

// The second that the time of day reads at `wall_ns` (nanoseconds since the
// first day's midnight): hundredths truncated, 50 or more rounding up.
std::int64_t ReadingAt(std::int64_t wall_ns) {
  const std::int64_t hundredths = wall_ns / kNsPerCentisecond;
  return (hundredths + 50) / 100;
}

std::string Clock(std::int64_t reading) {
  const std::int64_t s = reading % kSecondsPerDay;
  char text[48];
  std::snprintf(text, sizeof text, "day %lld %02lld:%02lld:%02lld",
                static_cast<long long>(reading / kSecondsPerDay + 1),
                static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                static_cast<long long>(s % 60));
  return text;
}

// --- Checking the sound as it is queued -----------------------------------------

struct DayStats {
  int chimes = 0;
  int alarms = 0;
  std::int64_t ticks = 0;
  double real_seconds = 0;
  double rss_mib = 0;
  double peak_mib = 0;
};

class SoundChecker {
 public:
  SoundChecker(std::int64_t alarm_second_of_day, int days)
      : alarm_second_(alarm_second_of_day), days_(days), stats_(static_cast<std::size_t>(days)) {
    first_reading_ = ReadingAt(kStartNsOfDay);
    last_reading_ = first_reading_ + days * kSecondsPerDay;
    next_hour_ = first_reading_ / 3600 + 1;
    SkipSwallowedHours();
  }

  void Feed(const Tone& tone) {
    if (kind_ != Kind::kNone) {
      if (tone.start != sequence_end_) Fail(tone, "a gap inside a chime or an alarm");
      const bool fits =
          kind_ == Kind::kChime ? ChimeToneFits(index_, tone) : AlarmToneFits(index_, tone);
      if (fits) {
        ++index_;
        sequence_end_ = tone.end();
        if (index_ == (kind_ == Kind::kChime ? kChimeTones : kAlarmTones)) EndSequence();
        return;
      }
      Fail(tone, kind_ == Kind::kChime ? "a chime broken off" : "an alarm broken off");
      kind_ = Kind::kNone;
    }
    if (IsTick(tone)) return OnTick(tone);
    if (IsBannerTone(tone)) return;
    if (ChimeToneFits(0, tone)) return BeginSequence(Kind::kChime, tone);
    if (AlarmToneFits(0, tone)) return BeginSequence(Kind::kAlarm, tone);
    Fail(tone, "a tone that belongs to no sound");
  }

  // Checks what must have happened by the end of the run.
  void Finish() {
    if (kind_ != Kind::kNone) Report("the run ended inside a chime or an alarm");
    CloseAlarmRun();
    if (next_hour_ * 3600 <= last_reading_) {
      Report("no chime for the hour from " + Clock(next_hour_ * 3600) + " on");
    }
    if (alarm_runs_ != ExpectedAlarmMinutes()) {
      Report("the alarm sounded in " + std::to_string(alarm_runs_) + " minutes, not " +
             std::to_string(ExpectedAlarmMinutes()));
    }
    if (startup_chimes_ != 1) Report("the start-up chime did not sound once");
  }

  [[nodiscard]] int HourlyChimes() const { return hourly_chimes_; }
  [[nodiscard]] int ExpectedChimes() const { return FullHours(false); }
  [[nodiscard]] int SwallowedChimes() const { return FullHours(true); }
  [[nodiscard]] int AlarmRuns() const { return alarm_runs_; }
  [[nodiscard]] int ExpectedAlarmMinutes() const {
    int n = 0;
    for (std::int64_t d = 0; d <= days_; ++d) {
      const std::int64_t minute = d * kSecondsPerDay + alarm_second_;
      n += minute >= first_reading_ && minute + 60 <= last_reading_;
    }
    return n;
  }
  [[nodiscard]] int MinAlarmsPerMinute() const { return min_run_; }
  [[nodiscard]] int MaxAlarmsPerMinute() const { return max_run_; }
  [[nodiscard]] std::int64_t Ticks() const { return ticks_; }
  [[nodiscard]] const std::vector<std::string>& Failures() const { return failures_; }
  std::vector<DayStats>& Days() { return stats_; }

 private:
  enum class Kind { kNone, kChime, kAlarm };
  static constexpr std::size_t kMaxFailures = 20;

  static std::int64_t ReadingOfGrid(std::int64_t grid) {
    return ReadingAt(kStartNsOfDay + velm::NsOfGrid(grid));
  }
  DayStats& DayOf(std::int64_t reading) {
    const std::int64_t d = (reading - first_reading_) / kSecondsPerDay;
    return stats_[static_cast<std::size_t>(std::clamp<std::int64_t>(d, 0, days_ - 1))];
  }
  // The full hours of the run whose chime the alarm takes (or does not).
  [[nodiscard]] int FullHours(bool swallowed) const {
    int n = 0;
    for (std::int64_t h = first_reading_ / 3600 + 1; h * 3600 <= last_reading_; ++h) {
      n += Swallowed(h) == swallowed;
    }
    return n;
  }
  // The alarm's minute 00 takes the chime of its hour.
  [[nodiscard]] bool Swallowed(std::int64_t hour) const {
    return alarm_second_ % 3600 == 0 && hour * 3600 % kSecondsPerDay == alarm_second_;
  }
  void SkipSwallowedHours() {
    while (Swallowed(next_hour_)) ++next_hour_;
  }

  // Keeps the first failures; a fault that repeats every second would
  // otherwise fill the memory that the soak measures.
  void Report(std::string what) {
    if (failures_.size() < kMaxFailures) failures_.push_back(std::move(what));
  }
  void Fail(const Tone& tone, const std::string& what) {
    Report(what + ": " + std::to_string(tone.frequency) + " Hz for " + std::to_string(tone.length) +
           "/32 at " + Clock(ReadingOfGrid(tone.start)));
  }

  void BeginSequence(Kind kind, const Tone& tone) {
    kind_ = kind;
    index_ = 1;
    sequence_start_ = tone.start;
    sequence_end_ = tone.end();
  }

  void EndSequence() {
    const Kind kind = kind_;
    kind_ = Kind::kNone;
    const std::int64_t reading = ReadingOfGrid(sequence_start_);
    if (kind == Kind::kChime) return OnChime(reading);
    OnAlarm(reading, ReadingOfGrid(sequence_end_));
  }

  void OnChime(std::int64_t reading) {
    if (ticks_ == 0) {
      ++startup_chimes_;
      return;
    }
    ++hourly_chimes_;
    ++DayOf(reading).chimes;
    if (reading != next_hour_ * 3600) {
      Report("a chime at " + Clock(reading) + " where the next was due at " +
             Clock(next_hour_ * 3600));
      return;
    }
    ++next_hour_;
    SkipSwallowedHours();
  }

  void OnAlarm(std::int64_t reading, std::int64_t end_reading) {
    ++DayOf(reading).alarms;
    ticks_after_alarm_ = 0;
    const std::int64_t minute = reading - reading % 60;
    if (minute % kSecondsPerDay != alarm_second_) {
      Report("an alarm at " + Clock(reading) + ", outside the alarm minute");
      return;
    }
    if (reading == minute) {
      // The first of the minute, in the second that reads hh:mm:00.
      CloseAlarmRun();
      ++alarm_runs_;
      run_alarms_ = 1;
      run_minute_ = minute;
    } else if (run_alarms_ == 0 || minute != run_minute_ || reading > last_alarm_end_ + 1) {
      Report("an alarm at " + Clock(reading) + " that does not follow the one before");
    } else {
      ++run_alarms_;
    }
    last_alarm_end_ = end_reading;
  }

  void CloseAlarmRun() {
    if (run_alarms_ == 0) return;
    if (last_alarm_end_ < run_minute_ + 60) {
      Report("the alarm fell silent at " + Clock(last_alarm_end_) + " before its minute was over");
    }
    min_run_ = min_run_ == 0 ? run_alarms_ : std::min(min_run_, run_alarms_);
    max_run_ = std::max(max_run_, run_alarms_);
    run_alarms_ = 0;
  }

  // After an alarm the next tick is the late one of the second read before
  // it, and the pass after that ticks for whatever second it then reads,
  // perhaps the same one; from there on every second ticks once.
  void OnTick(const Tone& tone) {
    const std::int64_t reading = ReadingOfGrid(tone.start);
    ++ticks_;
    ++DayOf(reading).ticks;
    ticks_after_alarm_ = std::min(ticks_after_alarm_ + 1, 3);
    const bool late = ticks_after_alarm_ == 1;
    const bool resuming = ticks_after_alarm_ == 2;
    if (!late && ticks_ > 1 && reading != last_tick_reading_ + 1 &&
        !(resuming && reading == last_tick_reading_)) {
      Report("a tick at " + Clock(reading) + " after one at " + Clock(last_tick_reading_));
    } else if (!late && (tone.frequency == 383) != (reading % 2 == 0)) {
      Fail(tone, "a tick of the wrong pitch");
    }
    last_tick_reading_ = reading;
  }

  std::int64_t alarm_second_;
  int days_;
  std::vector<DayStats> stats_;
  std::int64_t first_reading_ = 0;
  std::int64_t last_reading_ = 0;

  Kind kind_ = Kind::kNone;
  int index_ = 0;
  std::int64_t sequence_start_ = 0;
  std::int64_t sequence_end_ = 0;

  int startup_chimes_ = 0;
  int hourly_chimes_ = 0;
  std::int64_t next_hour_ = 0;

  int alarm_runs_ = 0;
  int run_alarms_ = 0;
  std::int64_t run_minute_ = 0;
  std::int64_t last_alarm_end_ = 0;
  int min_run_ = 0;
  int max_run_ = 0;

  std::int64_t ticks_ = 0;
  std::int64_t last_tick_reading_ = 0;
  int ticks_after_alarm_ = 3;  // 0 right after an alarm, counting up to 3
  std::vector<std::string> failures_;
};

// --- Memory ------------------------------------------------------------------

// VmRSS and VmHWM of this process, in MiB.
std::array<double, 2> ResidentMemory() {
  std::ifstream status("/proc/self/status");
  std::array<double, 2> mib{};
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kib) mib[0] = kib / 1024.0;
    if (key == "VmHWM:" && status >> kib) mib[1] = kib / 1024.0;
  }
  return mib;
}

// --- The platform ----------------------------------------------------------------

// The virtual platform with its tones handed to the checker instead of its
// log, and a look at the real time and memory at each simulated midnight
// from the start.
class SoakPlatform final : public velm::Platform {
 public:
  SoakPlatform(velm::VirtualPlatform::Script script, SoundChecker& sound)
      : inner_(std::move(script)), sound_(sound), day_started_(std::chrono::steady_clock::now()) {}

  std::int64_t LocalTimeOfDayNs() override { return inner_.LocalTimeOfDayNs(); }
  std::int64_t MonotonicNs() override { return inner_.MonotonicNs(); }
  void WaitUntil(std::int64_t deadline_ns) override {
    inner_.WaitUntil(deadline_ns);
    std::vector<DayStats>& days = sound_.Days();
    if (day_ < days.size() &&
        inner_.MonotonicNs() >= static_cast<std::int64_t>(day_ + 1) * kNsPerDay) {
      const auto now = std::chrono::steady_clock::now();
      days[day_].real_seconds = std::chrono::duration<double>(now - day_started_).count();
      const auto [rss, peak] = ResidentMemory();
      days[day_].rss_mib = rss;
      days[day_].peak_mib = peak;
      day_started_ = now;
      ++day_;
    }
  }
  bool PumpEvents(velm::KeyBuffer& keys) override { return inner_.PumpEvents(keys); }
  void Present(const velm::Framebuffer& frame, velm::Rect changed) override {
    inner_.Present(frame, changed);
  }
  void QueueTone(const Tone& tone) override { sound_.Feed(tone); }
  void SilenceFrom(std::int64_t at) override { inner_.SilenceFrom(at); }
  void SetIcon(const velm::RgbaImage& icon) override { inner_.SetIcon(icon); }
  std::string Notify(std::string_view summary, std::string_view body) override {
    return inner_.Notify(summary, body);
  }
  void RequestAttention() override { inner_.RequestAttention(); }
  void Shutdown() override { inner_.Shutdown(); }

  [[nodiscard]] const velm::Framebuffer& LastFrame() const { return inner_.LastFrame(); }

 private:
  velm::VirtualPlatform inner_;
  SoundChecker& sound_;
  std::size_t day_ = 0;
  std::chrono::steady_clock::time_point day_started_;
};

// --- The screen at the end ----------------------------------------------------------

velm::Framebuffer FreshRunScreen(const velm::Font& font, const std::string& tail,
                                 std::int64_t end_ns_of_day) {
  velm::VirtualPlatform::Script script;
  script.start_ns_of_day = (end_ns_of_day - kFreshRunNs + kNsPerDay) % kNsPerDay;
  script.until_ns = kFreshRunNs;
  velm::VirtualPlatform platform(std::move(script));
  velm::Console console(platform, font, tail);
  velm::Program program(console);
  program.Run();
  return platform.LastFrame();
}

// Pixels that differ in the clock corner and on text rows 1-4.
int DifferingPixels(const velm::Framebuffer& a, const velm::Framebuffer& b, std::string& first) {
  int count = 0;
  constexpr int kCornerWidth = 200;
  constexpr int kCornerHeight = 140;  // below the four rows, which end at y 55
  for (int y = 0; y < kCornerHeight; ++y) {
    const int width = y < 4 * velm::kCellHeight ? velm::kScreenWidth : kCornerWidth;
    for (int x = 0; x < width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (count++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string alarm = argc > 1 ? argv[1] : "07:30";
  const int days = argc > 2 ? std::stoi(argv[2]) : 8;
  int hours = 0;
  int minutes = 0;
  if (alarm.size() != 5 || std::sscanf(alarm.c_str(), "%2d:%2d", &hours, &minutes) != 2 ||
      days < 1) {
    std::fprintf(stderr, "usage: soak [hh:mm] [DAYS]\n");
    return 2;
  }

  const velm::Font font =
      velm::Font::Load(velm::ReadSettings(velm::ProcessEnvironment()).font_path);
  SoundChecker sound((hours * 60 + minutes) * 60, days);
  velm::VirtualPlatform::Script script;
  script.start_ns_of_day = kStartNsOfDay;
  script.until_ns = days * kNsPerDay;

  std::printf("soak: alarm %s, ticking on, %d days from 00:00:30\n", alarm.c_str(), days);
  const auto started = std::chrono::steady_clock::now();
  auto platform = std::make_unique<SoakPlatform>(std::move(script), sound);
  auto console = std::make_unique<velm::Console>(*platform, font, alarm);
  auto program = std::make_unique<velm::Program>(*console);
  program->Run();
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  sound.Finish();
  const velm::Framebuffer end_screen = platform->LastFrame();
  const std::int64_t end_ns_of_day = platform->LocalTimeOfDayNs();
  program.reset();
  console.reset();
  platform.reset();

  std::vector<std::string> failures = sound.Failures();
  const std::vector<DayStats>& stats = sound.Days();
  for (std::size_t d = 0; d < stats.size(); ++d) {
    const DayStats& s = stats[d];
    std::printf(
        "  day %zu: %5.2f s real, %2d chimes, %2d alarms, %5lld ticks, RSS %6.2f MiB, peak %6.2f "
        "MiB\n",
        d + 1, s.real_seconds, s.chimes, s.alarms, static_cast<long long>(s.ticks), s.rss_mib,
        s.peak_mib);
  }
  std::printf("time: %.1f s for %d simulated days, %.2f s a day\n", total, days, total / days);

  std::printf("chimes: %d hourly (expected %d: %d hours, %d taken by the alarm)\n",
              sound.HourlyChimes(), sound.ExpectedChimes(),
              sound.ExpectedChimes() + sound.SwallowedChimes(), sound.SwallowedChimes());
  if (sound.HourlyChimes() != sound.ExpectedChimes())
    failures.push_back("wrong number of hourly chimes");
  std::printf("alarm: %d minutes (expected %d), %d-%d alarms in each\n", sound.AlarmRuns(),
              sound.ExpectedAlarmMinutes(), sound.MinAlarmsPerMinute(), sound.MaxAlarmsPerMinute());
  std::printf("ticks: %lld\n", static_cast<long long>(sound.Ticks()));

  if (days >= 2) {
    const DayStats& first = stats.front();
    const DayStats& last = stats.back();
    const double rss_growth = last.rss_mib - first.rss_mib;
    const double peak_growth = last.peak_mib - first.peak_mib;
    std::printf(
        "memory: RSS %.2f -> %.2f MiB (%+.0f KiB), peak %.2f -> %.2f MiB (%+.0f KiB), day 1 to day "
        "%d\n",
        first.rss_mib, last.rss_mib, rss_growth * 1024, first.peak_mib, last.peak_mib,
        peak_growth * 1024, days);
    if (rss_growth >= 1.0 || peak_growth >= 1.0) failures.push_back("memory grew by 1 MiB or more");
  }

  std::string first_difference;
  const int differing =
      DifferingPixels(end_screen, FreshRunScreen(font, alarm, end_ns_of_day), first_difference);
  std::printf("screen: %d pixels of the clock corner and rows 1-4 differ from a fresh run at %s\n",
              differing, velm::ClockWithHundredths(end_ns_of_day).c_str());
  if (differing != 0)
    failures.push_back("the screen differs from a fresh run, first at " + first_difference);

  for (const std::string& f : failures) std::printf("FAIL: %s\n", f.c_str());
  std::printf("%s\n", failures.empty() ? "soak passed" : "soak FAILED");
  return failures.empty() ? 0 : 1;
}
