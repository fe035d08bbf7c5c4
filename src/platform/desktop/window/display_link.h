// The connection to the display server under SDL's window (an X server, or
// a Wayland compositor), watched directly.
//
// Instead of SDL's event wait, which can only sleep in whole milliseconds
// and cannot watch the signals, the platform waits on the connection's
// socket together with other descriptors (the ending signals, the clock's
// notice), so that any of them wakes one long wait at once. Xlib also ends
// the process with a message of its own the moment it reads the end of a
// broken connection, and SDL gives no way to hear of it first; so before
// each SDL call that may read from the socket (the event pump, the present)
// the platform asks whether the server has hung up. Under any other video
// driver there is no link and SDL's own wait serves.
//
// The sleep itself is shared (poll_wait.h); each display says only what
// must happen around it (x11_display_link.h, wayland_display_link.h).
#pragma once

#include <SDL.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "posix/poll_wait.h"

namespace velm {

class DisplayLink {
 public:
  virtual ~DisplayLink() = default;
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // True once the server has closed the connection (it was killed, or the
  // session ended). Never blocks.
  [[nodiscard]] bool Lost() const;

  // Waits up to `timeout_ns` (to the timer's slack, tens of microseconds)
  // for the server to send something or for one of `others` to become
  // readable (their revents say which; an fd of -1 is skipped). Returns at
  // once when events already read wait to be pumped, or SDL's queue holds
  // some. False when the time ran out with nothing to read; with a timeout
  // of 0, whether anything waits. The sleep is `sleeper`'s when one is
  // given (the sound server's connection is served in it), PollFor's
  // otherwise; a sleeper's own wake returns false, as a timeout does.
  bool Wait(std::int64_t timeout_ns, std::span<pollfd> others = {},
            PollSleeper* sleeper = nullptr) const;

  // The display's name, as DISPLAY or WAYLAND_DISPLAY gave it (":0",
  // "wayland-0").
  [[nodiscard]] const std::string& name() const { return name_; }
  // "X server" or "compositor", for messages.
  [[nodiscard]] virtual const char* server() const = 0;

 protected:
  DisplayLink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  // Before the sleep: false when the sleep must not begin, because events
  // already read from the socket wait to be pumped.
  virtual bool BeginSleep() const = 0;
  // After a sleep that BeginSleep allowed.
  virtual void EndSleep() const {}

 private:
  int fd_;
  std::string name_;
};

}  // namespace velm
