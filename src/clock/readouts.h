// The time readouts beside the clock: the 12-hour text centred on row 2,
// the alarm line on row 3 and the 24-hour text on row 4. They print in the
// text colour in force and set none of their own, except the alarm line.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace velm {

class Readouts {
 public:
  explicit Readouts(Console& console) : console_(console) {}

  // TwelveHourText <- a fresh time of day as " h:mm:ssam" / " hh:mm:sspm".
  void FormatTwelveHour();
  // Moves the cursor on its row to the column that centres CentreText on
  // `centre_column`.
  void CentreOnRow(float centre_column);
  // Row 2: the 12-hour text, centred on `centre_column`.
  void ShowTwelveHour(float centre_column);
  // Row 3 from column 29: "Alarm: " in colour 11, then the alarm text in 12
  // with a line end. Leaves the text colour at 12.
  void ShowAlarmLine(std::string_view alarm_text);
  // Row 4, column 36: a fresh time of day.
  void ShowTwentyFourHour();

  [[nodiscard]] const std::string& TwelveHourText() const { return twelve_hour_text_; }

 private:
  Console& console_;
  std::string twelve_hour_text_;
  std::string centre_text_;
};

}  // namespace velm
