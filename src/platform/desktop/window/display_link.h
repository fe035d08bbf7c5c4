// The connection to the display server under a window (an X server, or a
// Wayland compositor), watched directly.
//
// Instead of a toolkit's event wait, which can only sleep in whole
// milliseconds and cannot watch the signals, the platform sleeps on the
// connection's socket together with other descriptors (the ending signals,
// the clock's notice, the sound server's), so that any of them wakes one
// long wait at once. Xlib also ends the process with a message of its own
// the moment it reads the end of a broken connection, and SDL gives no way
// to hear of it first; so before each call that may read from the socket
// (the event pump, the present) the platform asks whether the server has
// hung up.
//
// Each display says only what must happen around the sleep
// (x11_display_link.h, wayland_display_link.h); the sleep is the platform's.
#pragma once

#include <poll.h>

#include <string>
#include <utility>

namespace velm {

class DisplayLink {
 public:
  virtual ~DisplayLink() = default;
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // True once the server has closed the connection (it was killed, or the
  // session ended). Never blocks.
  [[nodiscard]] bool Lost() const;

  // The socket as a sleep watches it: for something to read, or a hang-up.
  [[nodiscard]] pollfd Watched() const { return {fd_, POLLIN | POLLRDHUP, 0}; }

  // Before a sleep on the socket: false when it must not begin, because
  // events already read off the socket wait to be pumped (the pump must come
  // first).
  [[nodiscard]] virtual bool BeginSleep() const = 0;
  // After a sleep that BeginSleep allowed.
  virtual void EndSleep() const {}

  // The display's name, as DISPLAY or WAYLAND_DISPLAY gave it (":0",
  // "wayland-0").
  [[nodiscard]] const std::string& name() const { return name_; }
  // "X server" or "compositor", for messages.
  [[nodiscard]] virtual const char* server() const = 0;

 protected:
  DisplayLink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

 private:
  int fd_;
  std::string name_;
};

}  // namespace velm
