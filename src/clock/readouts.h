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
  // `CentreColumn` is the driver's; it is read on every centring.
  Readouts(Console& console, const float& CentreColumn)
      : console_(console), CentreColumn_(CentreColumn) {}

  // TwelveHourText <- a fresh time of day as " h:mm:ssam" / " hh:mm:sspm".
  void FormatTwelveHour();
  // Moves the cursor on its row to the column that centres CentreText.
  void CentreOnRow();
  // Row 2: the 12-hour text, centred on CentreColumn.
  void ShowTwelveHour();
  // Row 3 from column 29: "Alarm: " in colour 11, then the alarm text in 12
  // with a line end. Leaves the text colour at 12.
  void ShowAlarmLine(std::string_view AlarmText);
  // Row 4, column 36: a fresh time of day.
  void ShowTwentyFourHour();

  [[nodiscard]] const std::string& TwelveHourText() const { return TwelveHourText_; }
  [[nodiscard]] const std::string& CentreText() const { return CentreText_; }

 private:
  Console& console_;
  const float& CentreColumn_;
  std::string TwelveHourText_;
  std::string CentreText_;
};

}  // namespace velm
