#include "driver/program.h"

#include <cmath>

#include "console/errors.h"
#include "console/rounding.h"
#include "console/text.h"

namespace velm {

Program::Program(Console& console)
    : console_(console),
      face_(console),
      readouts_(console, CentreColumn_),
      hands_(console, face_.Geometry(), hand_time_, readouts_),
      effects_(console),
      pictograms_(console),
      banner_(console, pictograms_) {}

int Program::Run() {
  try {
    Main();
  } catch (const ProgramEnded&) {
    return 0;
  }
  return 0;  // Main never returns
}

void Program::ReadTime() {
  CurrentTime_ = console_.TimeOfDay();
  MinuteText_ = MidChars(CurrentTime_, 4, 2);
}

void Program::UpdateAllHands() {
  hands_.DrawSecondHand();
  hand_time_.HourValue = LeadingNumber(CurrentTime_);
  hand_time_.MinuteValue = LeadingNumber(MinuteText_);
  hands_.DrawHourMinuteHands();
}

void Program::Main() {
  Screen& screen = console_.screen();
  const std::string tail = console_.CommandTail();
  screen.SetScreenMode(9);
  screen.ClearScreen();
  screen.SetTextColour(8);
  options_ = ReadOptions(tail);
  if (options_.QuitOnAlarm) {
    screen.MoveCursor(1, 32);
    screen.PrintText("Quit", true);
  }
  if (options_.QuietMode) {
    screen.MoveCursor(1, 42);
    screen.PrintText("Quiet", true);
  }
  screen.SetTextColour(15);
  CentreColumn_ = 40;
  banner_.ShowBanner();
  effects_.PlayChime();
  pictograms_.FlashSprites();
  face_.DrawFace();
  TickPitch_ = 383;
  TockPitch_ = 55;
  if (options_.AlarmSet) readouts_.ShowAlarmLine(options_.AlarmText);

  for (;;) {
    ReadTime();
    UpdateAllHands();
    WaitForNextSecond();

    const std::size_t n = options_.AlarmText.size();
    if (options_.AlarmSet && FirstChars(console_.TimeOfDay(), n) == options_.AlarmText) {
      console_.platform().AlarmStarted(options_.AlarmText);
      if (options_.QuitOnAlarm) QuitPath();
      effects_.PlayAlarm();
    }
    LastSecondText_ = SecondText_;
    if (!options_.QuietMode) {
      const bool odd = std::fmod(SecondNumber_, 2.0f) != 0.0f;
      const float pitch = odd ? TockPitch_ : TickPitch_;
      console_.PlayTone(static_cast<int>(RoundHalfEven(pitch)), kTickTockDuration);
    }
    hands_.DrawSecondHand();
    readouts_.ShowTwentyFourHour();
    if (!options_.QuietMode && MidChars(console_.TimeOfDay(), 7, 2) == "00" &&
        MidChars(console_.TimeOfDay(), 4, 2) == "00") {
      effects_.PlayChime();
    }
  }
}

void Program::WaitForNextSecond() {
  while (SecondText_ == LastSecondText_) {
    SecondText_ = LastChars(console_.TimeOfDay(), 2);
    KeyText_ = console_.PollKey();
    if (!KeyText_.empty()) KeyExitPath();
    SecondNumber_ = LeadingNumber(SecondText_);
  }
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
