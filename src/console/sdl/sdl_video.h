// SDL's video subsystem for the life of the platform, and the check that a
// real display was reached.
//
// Unless SDL_VIDEODRIVER names a driver, only the drivers that show a window
// to a person are tried (X11 when DISPLAY is set, Wayland when
// WAYLAND_DISPLAY is, else KMSDRM), so SDL neither falls back to its
// offscreen driver nor lets a library complain on stderr about a display
// that is not there. No display is a PlatformError with one line that
// names what is missing.
#pragma once

namespace velm {

class SdlVideo {
 public:
  // SDL_Init for video; throws PlatformError.
  SdlVideo();
  // SDL_Quit: ends every SDL subsystem still open.
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

}  // namespace velm
