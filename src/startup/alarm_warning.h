// Telling a person, before the clock starts, that the alarm they gave will
// not do what they most likely meant.
//
// The alarm is set as the command tail says and compared as it says (its
// first five characters against the 24-hour time of day hh:mm:ss); this
// only looks ahead. Two mistakes are silent otherwise: an alarm that no
// time of day can ever match ("7:30", "25:99", "QUIT 07:30"), and one whose
// first word is longer than the five characters compared ("07:30pm", which
// sounds at 07:30 in the morning).
#pragma once

#include <string>

#include "driver/options.h"

namespace velm {

// One line (without the program's name or a line end) saying why the alarm
// of `options` can never sound, or that only its first five characters are
// compared and when it sounds; empty when the alarm is unset or reads as
// written.
[[nodiscard]] std::string AlarmWarning(const Options& options);

}  // namespace velm
