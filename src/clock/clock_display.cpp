#include "clock/clock_display.h"

#include "console/text.h"

namespace velm {

HandTime ClockDisplay::UpdateAllHands(std::string_view CurrentTime, std::string_view MinuteText,
                                      float CentreColumn) {
  DrawSecondHand(CentreColumn);
  const HandTime time{LeadingNumber(CurrentTime), LeadingNumber(MinuteText)};
  DrawHourMinuteHands(time);
  return time;
}

}  // namespace velm
