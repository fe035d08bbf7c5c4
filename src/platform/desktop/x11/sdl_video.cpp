// Choosing SDL's video driver and turning "no display" into one clear line.
#include "platform/desktop/x11/sdl_video.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/platform_error.h"
#include "posix/quiet_stderr.h"

namespace velm {

namespace {

[[noreturn]] void NoDisplay(const std::string& reason) {
  throw PlatformError("no display found (" + reason +
                      "); to record the clock without a window use velm-record");
}

// Why no display was reached, in the user's terms.
std::string Reason(const SdlVideo::Displays& displays) {
  const std::string& explicit_driver = displays.video_driver;
  if (!explicit_driver.empty()) {
    return "SDL_VIDEODRIVER=" + explicit_driver + ": " + SDL_GetError();
  }
  const std::string& x11 = displays.x11;
  const std::string& wayland = displays.wayland;
  if (x11.empty() && wayland.empty()) return "DISPLAY is not set";
  std::string reason;
  if (!x11.empty()) reason = "cannot open DISPLAY " + x11;
  if (!wayland.empty()) {
    if (!reason.empty()) reason += ", ";
    reason += "cannot connect to WAYLAND_DISPLAY " + wayland;
  }
  return reason;
}

// Xlib ends the process with a message of its own the moment any call (SDL's
// pump, a present) reads the end of a broken connection. The platform looks
// for a hung-up server before each such call, but the server can go between
// that look and the read; this handler then says the program's own line for
// a lost display and ends with its exit status. Xlib allows no return, and
// hands the handler nothing but the display, so the line goes straight to
// stderr rather than through the platform's message sink.
[[noreturn]] int SayLostX11Display(Display* display) {
  const char* name = DisplayString(display);
  std::fprintf(stderr, "velm: lost the display %s (its X server closed the connection)\n",
               name != nullptr ? name : "");
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

SdlVideo::SdlVideo(const Displays& displays) {
  // The platform takes SIGINT and SIGTERM itself (end_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL holds the screensaver off for as long as it runs; the window lets
  // it on while it is not fullscreen (sdl_window.h).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  const std::string& explicit_driver = displays.video_driver;
  if (explicit_driver.empty()) {
    // No X display: a text console or a remote shell (a Wayland display
    // has velm's own window). SDL_VIDEODRIVER=KMSDRM asks for the console's
    // own display.
    if (displays.x11.empty()) NoDisplay(Reason(displays));
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  int failed = 0;
  {
    // Xlib ends the process when the X server closes the connection while
    // SDL is starting; its last word says so.
    const QuietStderr quiet([&displays](std::string_view last_line) -> std::string {
      if (last_line.find("X server") == std::string_view::npos &&
          last_line.find("X connection") == std::string_view::npos) {
        return {};
      }
      return "lost the display " + displays.x11 +
             " while starting (its X server closed the connection)";
    });
    failed = SDL_Init(SDL_INIT_VIDEO);
  }
  if (failed != 0) {
    const std::string reason = Reason(displays);
    SDL_Quit();
    NoDisplay(reason);
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (explicit_driver.empty() &&
      (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
    SDL_Quit();
    NoDisplay(Reason(displays));
  }
  if (driver == "wayland") {
    // SDL has no software window surface under Wayland: it shows the one
    // drawn here through a GL texture. Where GL is Mesa's llvmpipe (no GPU)
    // that would start a rasterizer thread per core and a shader-cache
    // thread, far past the program's budget of threads; one whole-window
    // texture a frame needs neither. A user's own settings are kept.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  }
  if (driver == "x11") {
    XSetIOErrorHandler(&SayLostX11Display);
    // X11's own shared-memory image is both the fastest and the lightest
    // way to show a software-drawn window; a GL texture would pull in a
    // software GL with its threads when the server has no GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
}

SdlVideo::~SdlVideo() {
  // Only video: the sound has closed its own subsystem, or left a stalled
  // device open on purpose, which SDL_Quit would wait for.
  if (!abandoned_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace velm
