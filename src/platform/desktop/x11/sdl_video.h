// SDL's video subsystem for the life of SDL's window, and the check that a
// real display was reached.
//
// Unless SDL_VIDEODRIVER names a driver, only X11 is tried, when DISPLAY is
// set (on a Wayland display the window is velm's own, and SDL is not
// asked), so SDL never falls back to its offscreen or dummy driver. No
// display is a PlatformError with one line that names what is missing (the
// Wayland display too, when one was named and did not answer).
#pragma once

#include <string>

namespace velm {

class SdlVideo {
 public:
  // The session's displays and SDL's driver, as the environment names them
  // ("" when unset).
  struct Displays {
    std::string x11;           // DISPLAY
    std::string wayland;       // WAYLAND_DISPLAY
    std::string video_driver;  // SDL_VIDEODRIVER
  };

  // SDL_Init for video; throws PlatformError.
  explicit SdlVideo(const Displays& displays);
  // Ends SDL's video (and events), unless abandoned.
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // The display has gone: SDL's video is left as it is, since closing it
  // would talk to the lost display (and Xlib would end the process).
  void Abandon() { abandoned_ = true; }

 private:
  bool abandoned_ = false;
};

}  // namespace velm
