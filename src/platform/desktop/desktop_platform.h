// The desktop platform: a window (SDL's on X11, or velm's own on Wayland),
// the speaker (a PulseAudio server's stream, or SDL's audio), the
// desktop's notifications, the machine's clocks and the signals that end
// the program.
#pragma once

#include <memory>
#include <string>

#include "base/environment.h"
#include "base/say.h"
#include "console/platform.h"
#include "console/platform_error.h"
#include "console/sound/volume.h"

namespace velm {

// The desktop session as its variables name it ("" when unset), read once
// at the program's entry: the displays, SDL's drivers and the session bus.
struct DesktopSession {
  std::string display;          // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string video_driver;     // SDL_VIDEODRIVER
  std::string audio_driver;     // SDL_AUDIODRIVER
  std::string pulse_server;     // PULSE_SERVER
  std::string bus_address;      // DBUS_SESSION_BUS_ADDRESS
  std::string runtime_dir;      // XDG_RUNTIME_DIR
};
[[nodiscard]] DesktopSession ReadDesktopSession(const Environment& environment);

// What the desktop platform is told at its start.
struct DesktopSettings {
  bool fullscreen = false;                     // start fullscreen, still 4:3
  int volume_percent = kDefaultVolumePercent;  // the speaker's level, 0-100
  DesktopSession session;
  Say say;  // takes the platform's lines of what went wrong (velm's: on stderr)
};

// Opens the window; the sound device follows once the first frame is on the
// screen. Throws PlatformError with one clear line when no display is
// reachable. A missing sound device is no error: the clock then runs
// silently, after one line for `say`.
std::unique_ptr<Platform> CreateDesktopPlatform(const DesktopSettings& settings);

}  // namespace velm
