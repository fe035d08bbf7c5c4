// The X server's connection under SDL's window.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/window/display_link.h"

struct SDL_Window;
struct _XDisplay;  // Xlib's Display

namespace velm {

class X11DisplayLink : public DisplayLink {
 public:
  // The link when SDL drives `window` through X11; nullptr otherwise.
  [[nodiscard]] static std::unique_ptr<X11DisplayLink> Of(SDL_Window* window);

  [[nodiscard]] const char* server() const override { return "X server"; }

  // SDL's queue, or Xlib's, may already hold events read off the socket,
  // where no poll sees them.
  [[nodiscard]] bool BeginSleep() const override;

 private:
  X11DisplayLink(_XDisplay* display, std::string name);

  _XDisplay* display_;  // owned by SDL
};

}  // namespace velm
