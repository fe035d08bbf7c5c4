// The real platform: an SDL2 window, SDL audio, the keyboard, the machine's
// clocks and the signals that end the program.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "console/platform.h"

namespace velm {

// Opens the window; the sound device follows once the first frame is on the
// screen. Throws PlatformError with one clear line when no display is
// reachable. A missing sound device is no error: the clock then runs
// silently, after one line on stderr.
std::unique_ptr<Platform> CreateSdlPlatform();

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velm
