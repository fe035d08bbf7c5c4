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
  // `CentreColumn`.
  void CentreOnRow(float CentreColumn);
  // Row 2: the 12-hour text, centred on `CentreColumn`.
  void ShowTwelveHour(float CentreColumn);
  // Row 3 from column 29: "Alarm: " in colour 11, then the alarm text in 12
  // with a line end. Leaves the text colour at 12.
  void ShowAlarmLine(std::string_view AlarmText);
  // Row 4, column 36: a fresh time of day.
  void ShowTwentyFourHour();

  [[nodiscard]] const std::string& TwelveHourText() const { return TwelveHourText_; }

 private:
  Console& console_;
  std::string TwelveHourText_;
  std::string CentreText_;
};

}  // namespace velm
