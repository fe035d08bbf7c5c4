// The time readouts: the 12-hour text centred on row 2, the alarm line on
// row 3 and the 24-hour text on row 4.
#include "clock/readouts.h"

#include "base/rounding.h"
#include "base/text.h"
#include "console/screen/palette.h"

namespace velm {

namespace {

// Where the readouts stand (text rows and columns from 1), and the alarm
// line's colours.
constexpr int kTwelveHourRow = 2;
constexpr int kAlarmRow = 3;
constexpr int kAlarmColumn = 29;
constexpr Colour kAlarmLabelColour = kLightCyan;
constexpr Colour kAlarmTextColour = kLightRed;
constexpr int kTwentyFourHourRow = 4;
constexpr int kTwentyFourHourColumn = 36;

}  // namespace

void Readouts::FormatTwelveHour() {
  twelve_hour_text_ = console_.TimeOfDay();
  const float hour = LeadingNumber(FirstChars(twelve_hour_text_, 2));
  const std::string suffix = hour < 12 ? "am" : "pm";
  // Midnight's hour shows 0; 24 (the day's last half second) shows 12.
  const std::string hour_text = hour > 11 && hour != 12 ? NumberText(RoundHalfEven(hour - 12))
                                                        : NumberText(RoundHalfEven(hour));
  twelve_hour_text_ = hour_text + LastChars(twelve_hour_text_, 6) + suffix;
}

void Readouts::CentreOnRow(float centre_column) {
  Screen& screen = console_.screen();
  // In single precision, as the design: a text of odd length centres on a
  // half column, which is rounded to the even one.
  const float column = centre_column - static_cast<float>(centre_text_.size()) / 2.0f;
  // A column of 0 or less would ring the console bell (character 7); this
  // console has no bell to ring, and the cursor move below then stops the
  // program with IllegalFunctionCall. No text the program builds gets here.
  screen.MoveCursor(screen.CursorRow(), static_cast<int>(RoundHalfEven(column)));
}

void Readouts::ShowTwelveHour(float centre_column) {
  console_.screen().MoveCursor(kTwelveHourRow, 1);
  FormatTwelveHour();
  centre_text_ = twelve_hour_text_;
  CentreOnRow(centre_column);
  console_.screen().PrintText(centre_text_, false);
}

void Readouts::ShowAlarmLine(std::string_view alarm_text) {
  Screen& screen = console_.screen();
  screen.SetTextColour(kAlarmLabelColour);
  screen.MoveCursor(kAlarmRow, kAlarmColumn);
  screen.PrintText("Alarm: ", false);
  screen.SetTextColour(kAlarmTextColour);
  screen.PrintText(alarm_text, true);
}

void Readouts::ShowTwentyFourHour() {
  console_.screen().MoveCursor(kTwentyFourHourRow, kTwentyFourHourColumn);
  console_.screen().PrintText(console_.TimeOfDay(), false);
}

}  // namespace velm
