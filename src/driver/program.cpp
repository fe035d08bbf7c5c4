// The program's start-up show, its main loop (a pass at each new second: the
// hands, the alarm, the tick, the readouts, the hourly chime) and its two
// ends, by a key or after the alarm with QUIT.
#include "driver/program.h"

#include <utility>

#include "base/errors.h"
#include "base/text.h"
#include "console/screen/palette.h"
#include "console/time_of_day.h"

namespace velm {

namespace {

// The start-up screen: the options' marks on the top row in dark grey, then
// the banner, whose logo prints in white.
constexpr Colour kMarkColour = kDarkGrey;
constexpr int kMarkRow = 1;
constexpr int kQuitMarkColumn = 32;
constexpr int kQuietMarkColumn = 42;
constexpr Colour kBannerColour = kWhite;

// The seconds from the time text `from` forward to `to` ("hh:mm:ss", 24:00:00
// as midnight), 0 to a day less a second: a step back is read as nearly a
// day forward.
int SecondsForward(std::string_view from, std::string_view to) {
  const auto second_of_day = [](std::string_view t) {
    const auto two = [&t](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    return two(0) * 3600 + two(3) * 60 + two(6);
  };
  constexpr int kSecondsPerDay = 86'400;
  return ((second_of_day(to) - second_of_day(from)) % kSecondsPerDay + kSecondsPerDay) %
         kSecondsPerDay;
}

}  // namespace

Program::Program(Console& console, Say say)
    : console_(console),
      alarm_notice_(console, std::move(say)),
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
  current_time_ = console_.TimeOfDay();
  minute_text_ = MidChars(current_time_, 4, 2);
}

void Program::StartUpAndRunTheMainLoop() {
  Screen& screen = console_.screen();
  const std::string tail = console_.CommandTail();
  screen.SetScreenMode(kEgaScreenMode);
  screen.ClearScreen();
  screen.SetTextColour(kMarkColour);
  options_ = ReadOptions(tail);
  // The first reading the alarm test goes on from, so that a step during the
  // start-up show is seen at the first pass. It is taken from the clock
  // itself: the time text that the program shows and traces stays empty
  // until the main loop reads one.
  alarm_watch_ = AlarmStepWatch(options_.alarm_text);
  if (options_.alarm_set) {
    alarm_watch_.Observe(TimeTextAt(console_.LocalTimeOfDayNs()), console_.MonotonicNs());
  }
  if (options_.quit_on_alarm) {
    screen.MoveCursor(kMarkRow, kQuitMarkColumn);
    screen.PrintText("Quit", true);
  }
  if (options_.quiet_mode) {
    screen.MoveCursor(kMarkRow, kQuietMarkColumn);
    screen.PrintText("Quiet", true);
  }
  screen.SetTextColour(kBannerColour);
  banner_.ShowBanner();
  effects_.PlayChime();
  pictograms_.FlashSprites();
  clock_.face().DrawFace();
  if (options_.alarm_set) clock_.readouts().ShowAlarmLine(options_.alarm_text);

  for (;;) {
    ReadTime();
    hand_time_ = clock_.UpdateAllHands(current_time_, minute_text_, kCentreColumn);
    WaitForNextSecond();

    if (AlarmDue()) {
      CatchUpBeforeTheAlarm();
      alarm_notice_.AlarmSounds(options_.alarm_text);
      if (options_.quit_on_alarm) QuitPath();
      effects_.PlayAlarm();
    }
    last_second_text_ = second_text_;
    if (!options_.quiet_mode) {
      console_.PlayTone(second_number_ % 2 != 0 ? kTockPitch : kTickPitch, kTickTockDuration);
    }
    clock_.DrawSecondHand(kCentreColumn);
    clock_.readouts().ShowTwentyFourHour();
    if (!options_.quiet_mode && MidChars(console_.TimeOfDay(), 7, 2) == "00" &&
        MidChars(console_.TimeOfDay(), 4, 2) == "00") {
      effects_.PlayChime();
    }
  }
}

void Program::WaitForNextSecond() {
  while (second_text_ == last_second_text_) {
    const std::string now = console_.TimeOfDay();
    second_text_ = LastChars(now, 2);
    const std::string key_text = console_.PollKey();
    if (!key_text.empty()) KeyExitPath();
    second_number_ = static_cast<int>(LeadingNumber(second_text_));
    // Where the loop would spin on an unchanged clock, it sleeps instead.
    if (second_text_ == last_second_text_) console_.WaitForTimeTextChangeFrom(now);
  }
}

void Program::CatchUpBeforeTheAlarm() {
  // A wait takes at most the second it waits out, so the pass's reading is
  // then that second or the one before; any other, and the wait was
  // stretched (the page or the machine frozen) or the wall clock stepped.
  constexpr int kLongestWaitSeconds = 1;
  if (SecondsForward(current_time_, console_.TimeOfDay()) <= kLongestWaitSeconds) return;
  ReadTime();
  hand_time_ = clock_.UpdateAllHands(current_time_, minute_text_, kCentreColumn);
  clock_.readouts().ShowTwentyFourHour();
}

bool Program::AlarmDue() {
  if (!options_.alarm_set) return false;
  const std::string now = console_.TimeOfDay();
  const bool stepped_over = alarm_watch_.Observe(now, console_.MonotonicNs());
  return alarm_watch_.Matches(now) || stepped_over;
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
