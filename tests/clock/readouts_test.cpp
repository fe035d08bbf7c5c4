// The time readouts: the 12-hour text and where it stands on row 2, the
// alarm line, the 24-hour text, the colours they print in, and the centring
// of a text too long for the row.
#include "clock/readouts.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "clock_rig.h"

namespace velm::test {
namespace {

TEST(Readouts, TwelveHourTextFromTheTimeOfDay) {
  struct Case {
    std::int64_t at;
    const char* text;
  };
  for (const Case& c : {Case{At(0, 5, 9), " 0:05:09am"},
                        {At(0, 0, 0), " 0:00:00am"},
                        {At(9, 41, 0), " 9:41:00am"},
                        {At(9, 40, 59, 500), " 9:41:00am"},
                        {At(11, 59, 59), " 11:59:59am"},
                        {At(12, 0, 0), " 12:00:00pm"},
                        {At(12, 59, 59), " 12:59:59pm"},
                        {At(13, 5, 9), " 1:05:09pm"},
                        {At(23, 59, 58), " 11:59:58pm"},
                        // The day's last half second reads 24:00:00.
                        {At(23, 59, 59, 500), " 12:00:00pm"}}) {
    ClockRig rig(c.at);
    rig.readouts().FormatTwelveHour();
    EXPECT_EQ(rig.readouts().TwelveHourText(), c.text);
  }
}

TEST(Readouts, TwelveHourReadoutEndsInColumn44OnRow2) {
  struct Case {
    std::int64_t at;
    int first_column;
    const char* text;
  };
  for (const Case& c : {Case{At(9, 41, 0), 35, " 9:41:00am"},
                        {At(12, 0, 0), 34, " 12:00:00pm"},  // 40 - 5.5 = 34.5 -> 34
                        {At(23, 59, 58), 34, " 11:59:58pm"}}) {
    SCOPED_TRACE(c.text);
    ClockRig rig(c.at);
    rig.screen().SetTextColour(3);
    rig.screen().MoveCursor(2, 31);
    rig.screen().PrintText("################", false);  // columns 31-46
    rig.screen().SetTextColour(5);
    rig.ShowTwelveHour();
    EXPECT_TRUE(rig.TextShows(2, c.first_column, c.text, 5));
    // The cells beside it keep what was there.
    EXPECT_TRUE(rig.CellShows(2, c.first_column - 1, '#', 3));
    EXPECT_TRUE(rig.CellShows(2, 45, '#', 3));
    EXPECT_EQ(rig.screen().CursorRow(), 2);
  }
}

TEST(Readouts, NothingOfTheLongerTextStaysWhenTheHourShrinks) {
  for (std::int64_t at : {At(12, 59, 59), At(23, 59, 59)}) {
    ClockRig rig(at);
    rig.screen().SetTextColour(5);
    rig.ShowTwelveHour();
    ASSERT_EQ(rig.readouts().TwelveHourText().size(), 11u);
    rig.Advance(kSec);
    rig.ShowTwelveHour();
    const std::string now = at == At(12, 59, 59) ? "1:00:00pm" : "0:00:00am";
    // Column 34 still holds the leading blank of the longer text.
    EXPECT_TRUE(rig.TextShows(2, 34, "  " + now, 5)) << now;
  }
}

TEST(Readouts, AlarmLineStandsOnRow3InItsTwoColours) {
  ClockRig rig;
  rig.readouts().ShowAlarmLine("07:30");
  EXPECT_TRUE(rig.TextShows(3, 29, "Alarm: ", 11));
  EXPECT_TRUE(rig.TextShows(3, 36, "07:30", 12));
  EXPECT_TRUE(rig.CellShows(3, 41, ' ', 0));
  EXPECT_EQ(rig.screen().TextColour(), 12);
  EXPECT_EQ(rig.screen().CursorRow(), 4);  // the alarm text ends the line
  EXPECT_EQ(rig.screen().CursorColumn(), 1);

  ClockRig word;  // a text that is no time is shown unchanged
  word.readouts().ShowAlarmLine("QUIT ");
  EXPECT_TRUE(word.TextShows(3, 29, "Alarm: ", 11));
  EXPECT_TRUE(word.TextShows(3, 36, "QUIT ", 12));
}

TEST(Readouts, TwentyFourHourReadoutIsAFreshTimeOnRow4) {
  ClockRig rig(At(7, 30, 5));
  rig.screen().SetTextColour(5);
  rig.screen().MoveCursor(4, 36);
  rig.screen().PrintText("XXXXXXXX", false);
  rig.readouts().ShowTwentyFourHour();
  EXPECT_TRUE(rig.TextShows(4, 36, "07:30:05", 5));
  EXPECT_EQ(rig.screen().CursorRow(), 4);  // no line end
  EXPECT_EQ(rig.screen().CursorColumn(), 44);
  rig.Advance(kSec);
  rig.readouts().ShowTwentyFourHour();
  EXPECT_TRUE(rig.TextShows(4, 36, "07:30:06", 5));
}

TEST(Readouts, PrintInColour12WithAnAlarmLineAnd5Without) {
  for (bool alarm : {false, true}) {
    ClockRig rig(At(13, 5, 9));
    rig.clock.face().DrawFace();  // leaves the text colour at 5
    if (alarm) rig.readouts().ShowAlarmLine("07:30");
    rig.DrawSecondHand();  // ends with the 12-hour readout
    rig.readouts().ShowTwentyFourHour();
    const int colour = alarm ? 12 : 5;
    EXPECT_TRUE(rig.TextShows(2, 35, " 1:05:09pm", colour)) << alarm;
    EXPECT_TRUE(rig.TextShows(4, 36, "13:05:09", colour)) << alarm;
  }
}

TEST(Readouts, CentringLeftOfColumn1StopsTheProgram) {
  // The 11-character 12-hour text centred on ever smaller columns.
  struct Case {
    float centre;
    bool legal;
  };
  for (const Case& c : {Case{6.5f, true},      // 6.5 - 5.5 = 1
                        Case{6.0f, false},     // 0.5, rounded to the even 0
                        Case{5.5f, false},     // 0: the bell, then an illegal column
                        Case{3.0f, false}}) {  // below 0
    SCOPED_TRACE(c.centre);
    ClockRig rig(At(12, 0, 0));
    rig.centre_column = c.centre;
    rig.screen().SetTextColour(5);
    if (c.legal) {
      rig.ShowTwelveHour();
      EXPECT_TRUE(rig.TextShows(2, 1, " 12:00:00pm", 5));
    } else {
      EXPECT_THROW(rig.ShowTwelveHour(), IllegalFunctionCall);
      // The bell shows nothing and the text was not printed.
      for (int x = 0; x < 640; ++x) {
        for (int y = 14; y < 28; ++y) ASSERT_EQ(rig.at(x, y), 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace velm::test
