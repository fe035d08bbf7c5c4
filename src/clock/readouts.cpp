// PLACEHOLDER
#include "clock/readouts.h"
namespace velm {
void Readouts::FormatTwelveHour() {}
void Readouts::CentreOnRow() {}
void Readouts::ShowTwelveHour() {}
void Readouts::ShowAlarmLine(std::string_view) {}
void Readouts::ShowTwentyFourHour() {}
}
