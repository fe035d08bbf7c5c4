// The connection to the X server under SDL's window, watched directly.
//
// Xlib ends the process with a message of its own the moment it reads the
// end of a broken connection, and SDL gives no way to hear of it first. So
// the platform looks at the connection's socket itself: before each SDL call
// that may read from it (the event pump, the present) it asks whether the
// server has hung up, and instead of SDL's event wait it waits on the socket
// together with other descriptors (the ending signals, the clock's notice),
// so that any of them wakes the wait at once. Only for SDL's X11 driver; under any other driver
// there is no link and SDL's own wait serves.
#pragma once

#include <SDL.h>
#include <poll.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace velm {

class DisplayLink {
 public:
  // The X connection behind `window`, or nothing when SDL drives another
  // kind of display.
  [[nodiscard]] static std::optional<DisplayLink> Of(SDL_Window* window);

  // True once the server has closed the connection (it was killed, or the
  // session ended). Never blocks.
  [[nodiscard]] bool Lost() const;

  // Waits up to `timeout_ns` (to the timer's slack, tens of microseconds)
  // for the server to send something or for one of `others` to become
  // readable (their revents say which; an fd of -1 is skipped). Returns at
  // once when Xlib has already read events that wait to be pumped, or SDL's
  // queue holds some. False when the time ran out with nothing to read;
  // with a timeout of 0, whether anything waits.
  bool Wait(std::int64_t timeout_ns, std::span<pollfd> others = {}) const;

  // The display's name, as DISPLAY gave it (":0", "host:1.0").
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  DisplayLink(void* display, int fd, std::string name)
      : display_(display), fd_(fd), name_(std::move(name)) {}

  void* display_;  // the Xlib Display, owned by SDL
  int fd_;
  std::string name_;
};

}  // namespace velm
