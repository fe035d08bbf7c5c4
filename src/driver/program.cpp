#include "driver/program.h"

#include <cmath>

#include "console/errors.h"
#include "console/rounding.h"
#include "console/text.h"
#include "console/time_of_day.h"

namespace velm {

Program::Program(Console& console)
    : console_(console),
      clock_(console),
      effects_(console),
      pictograms_(console),
      banner_(console, pictograms_) {}

int Program::Run() {
  try {
    StartUpAndRunTheMainLoop();
  } catch (const ProgramEnded&) {
    return 0;
  }
  return 0;  // never reached: the program ends only through EndProgram
}

void Program::ReadTime() {
  CurrentTime_ = console_.TimeOfDay();
  MinuteText_ = MidChars(CurrentTime_, 4, 2);
}

void Program::StartUpAndRunTheMainLoop() {
  Screen& screen = console_.screen();
  const std::string tail = console_.CommandTail();
  screen.SetScreenMode(9);
  screen.ClearScreen();
  screen.SetTextColour(8);
  options_ = ReadOptions(tail);
  // The first reading the alarm test goes on from, so that a step during the
  // start-up show is seen at the first pass. It is taken from the platform:
  // the time text that the program shows and traces stays empty until the
  // main loop reads one.
  alarm_watch_ = AlarmStepWatch(options_.AlarmText);
  if (options_.AlarmSet) {
    Platform& platform = console_.platform();
    alarm_watch_.Observe(TimeTextAt(platform.LocalTimeOfDayNs()), platform.MonotonicNs());
  }
  if (options_.QuitOnAlarm) {
    screen.MoveCursor(1, 32);
    screen.PrintText("Quit", true);
  }
  if (options_.QuietMode) {
    screen.MoveCursor(1, 42);
    screen.PrintText("Quiet", true);
  }
  screen.SetTextColour(15);
  banner_.ShowBanner();
  effects_.PlayChime();
  pictograms_.FlashSprites();
  clock_.face().DrawFace();
  if (options_.AlarmSet) clock_.readouts().ShowAlarmLine(options_.AlarmText);

  for (;;) {
    ReadTime();
    hand_time_ = clock_.UpdateAllHands(CurrentTime_, MinuteText_, CentreColumn);
    WaitForNextSecond();

    if (AlarmDue()) {
      console_.platform().AlarmStarted(options_.AlarmText);
      if (options_.QuitOnAlarm) QuitPath();
      effects_.PlayAlarm();
    }
    LastSecondText_ = SecondText_;
    if (!options_.QuietMode) {
      const bool odd = std::fmod(SecondNumber_, 2.0f) != 0.0f;
      const float pitch = odd ? TockPitch : TickPitch;
      console_.PlayTone(static_cast<int>(RoundHalfEven(pitch)), kTickTockDuration);
    }
    clock_.DrawSecondHand(CentreColumn);
    clock_.readouts().ShowTwentyFourHour();
    if (!options_.QuietMode && MidChars(console_.TimeOfDay(), 7, 2) == "00" &&
        MidChars(console_.TimeOfDay(), 4, 2) == "00") {
      effects_.PlayChime();
    }
  }
}

void Program::WaitForNextSecond() {
  while (SecondText_ == LastSecondText_) {
    SecondText_ = LastChars(console_.TimeOfDay(), 2);
    const std::string KeyText = console_.PollKey();
    if (!KeyText.empty()) KeyExitPath();
    SecondNumber_ = LeadingNumber(SecondText_);
    // Where the loop would spin on an unchanged clock, it sleeps instead.
    if (SecondText_ == LastSecondText_) console_.WaitForTimeTextChange();
  }
}

bool Program::AlarmDue() {
  if (!options_.AlarmSet) return false;
  const std::string now = console_.TimeOfDay();
  const bool stepped_over = alarm_watch_.Observe(now, console_.platform().MonotonicNs());
  return FirstChars(now, options_.AlarmText.size()) == options_.AlarmText || stepped_over;
}

void Program::KeyExitPath() {
  effects_.PlayChime();
  pictograms_.FlashSprites();
  console_.EndProgram();
}

void Program::QuitPath() {
  effects_.PlayAlarm();
  for (int i = 0; i < 5; ++i) pictograms_.FlashSprites();
  console_.EndProgram();
}

}  // namespace velm
