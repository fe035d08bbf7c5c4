// The program: options, start-up (banner, chime, flashing, face, alarm
// line) and the main loop with one pass per change of the seconds digits,
// ending through a key or after the alarm with QUIT. An alarm whose times
// the wall clock stepped over sounds once when the step is seen.
//
// A Program owns the state of the driver, the clock, the sound and the
// banner and wires them together; it runs on any Console, so a test builds a
// fresh program on the virtual platform in a line.
#pragma once

#include <string>

#include "banner/banner.h"
#include "banner/pictograms.h"
#include "base/say.h"
#include "clock/clock_display.h"
#include "console/console.h"
#include "driver/alarm_notice.h"
#include "driver/alarm_step.h"
#include "driver/options.h"
#include "effects/effects.h"

namespace velm {

class Program {
 public:
  // `say` takes the one-line complaints of the run (stderr in velm): a
  // notice of the alarm that could not be shown.
  explicit Program(Console& console, Say say = {});

  // Runs until the program ends through EndProgram and returns its exit
  // status, 0. IllegalFunctionCall passes through to the caller.
  int Run();

 private:
  void StartUpAndRunTheMainLoop();
  void ReadTime();
  // Busy-waits for the seconds digits to change; a key takes the key exit path.
  void WaitForNextSecond();
  // The alarm test: the time of day begins with the alarm text, or the wall
  // clock has stepped over every time that does since the last test.
  [[nodiscard]] bool AlarmDue();
  // The alarm holds the screen while it sounds: when the wait for the
  // second ended long after the pass read the time (a freeze, a step of the
  // wall clock), the hands and both readouts are drawn for the time now
  // first, so that they do not show a time long gone through the alarm.
  void CatchUpBeforeTheAlarm();
  [[noreturn]] void KeyExitPath();
  [[noreturn]] void QuitPath();

  Console& console_;
  Options options_;
  // Fixed for the whole run: the column the 12-hour readout is centred on
  // (a real: the readout's half columns are rounded, see Readouts), and the
  // pitches in Hz of the even and odd seconds.
  static constexpr float kCentreColumn = 40;
  static constexpr int kTickPitch = 383;
  static constexpr int kTockPitch = 55;
  std::string current_time_;
  std::string minute_text_;
  HandTime hand_time_;  // hour_value, minute_value, as UpdateAllHands last set them
  std::string second_text_;
  std::string last_second_text_;
  int second_number_ = 0;  // the seconds, 0-59
  AlarmStepWatch alarm_watch_;
  AlarmNotice alarm_notice_;

  ClockDisplay clock_;
  SoundEffects effects_;
  Pictograms pictograms_;
  Banner banner_;
};

}  // namespace velm
