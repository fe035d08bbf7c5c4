// The main loop's update of the clock: the second hand, then the hour and
// minute hands for the time just read.
#include "clock/clock_display.h"

#include "base/text.h"

namespace velm {

HandTime ClockDisplay::UpdateAllHands(std::string_view current_time, std::string_view minute_text,
                                      float centre_column) {
  DrawSecondHand(centre_column);
  const HandTime time{LeadingNumber(current_time), LeadingNumber(minute_text)};
  DrawHourMinuteHands(time);
  return time;
}

}  // namespace velm
