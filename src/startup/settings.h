// The program's settings, read once at its entry (velm's main and
// velm-record's) from the environment and handed to the parts that use
// them; no other part reads the environment.
//
//   VELM_FONT        the console font's path (unset or empty: the default)
//   VELM_VOLUME      the speaker's level, a whole number 0-100, blanks
//                    around it allowed (unset: 20)
//   VELM_FULLSCREEN  1, yes, true or on to start fullscreen; 0, no, false
//                    or off (or unset, or empty) for a window; any letter
//                    case, blanks around it allowed
//   VELM_TRACE       the file of the frame trace (unset or empty: none)
//
// A value that is none of these is said in one line and the default used,
// e.g. "VELM_VOLUME="101" is not a level from 0 to 100; 20 is used".
#pragma once

#include <string>
#include <vector>

#include "base/environment.h"
#include "console/sound/volume.h"
#include "console/text/font.h"

namespace velm {

struct Settings {
  std::string font_path = DefaultFontPath();
  int volume_percent = kDefaultVolumePercent;
  bool fullscreen = false;
  std::string trace_path;  // empty: no trace
  // One line for each value that was refused, without the program's name,
  // for the entry to say on stderr.
  std::vector<std::string> complaints;
};

[[nodiscard]] Settings ReadSettings(const Environment& environment);

// The process's own environment (getenv), for the entries alone.
[[nodiscard]] Environment ProcessEnvironment();

}  // namespace velm
