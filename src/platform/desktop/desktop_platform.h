// The desktop platform: an SDL2 window, SDL audio, the keyboard, the machine's
// clocks and the signals that end the program.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "console/platform_error.h"

namespace velm {

// Opens the window; the sound device follows once the first frame is on the
// screen. Throws PlatformError with one clear line when no display is
// reachable. A missing sound device is no error: the clock then runs
// silently, after one line on stderr.
std::unique_ptr<Platform> CreateDesktopPlatform();

}  // namespace velm
