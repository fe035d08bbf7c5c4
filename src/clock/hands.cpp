// PLACEHOLDER
#include "clock/hands.h"
namespace velm {
void ClockHands::DrawHourMinuteHands() {}
void ClockHands::DrawSecondHand() { console_.TimeOfDay(); readouts_.ShowTwelveHour(); }
}
