// A window of the desktop platform's, whatever draws it: one interface for
// every backend (SDL's window on X11, velm's own on Wayland). The platform
// opens one when it starts and from then on talks to it alone.
//
// The window shows the screen, takes in the display's events (keys, and the
// person's request to close it), carries the icon and the request for
// attention to the desktop, and keeps the screensaver rule (ScreensaverRule,
// below). Between its pumps the platform sleeps on the window's connection
// (its DisplayLink), or, where there is none to watch, in the window's own
// wait.
//
// Failures at this boundary are of two kinds. A window that cannot be
// opened on a display that answered, or a display that ends the connection
// for a fault of the program's, is a PlatformError, which ends the program
// with its line. A backend that is not to be had here (no compositor
// answers) is an empty pointer from its opener, and the next is tried.
#pragma once

#include <cstdint>
#include <optional>

#include "console/input/keyboard.h"
#include "console/platform.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/desktop/window/display_link.h"
#include "posix/poll_wait.h"

namespace velm {

class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;

  // Shows `frame`, of which only the pixels inside `changed` differ from the
  // frame shown before.
  virtual void Show(const Framebuffer& frame, Rect changed) = 0;

  // Takes in what the display has sent, without blocking: the keys pressed
  // go into `keys`. True once the person has asked the window to close.
  virtual bool Pump(KeyBuffer& keys) = 0;

  // The picture the desktop shows for the window; nothing where the desktop
  // takes it from the program's desktop file instead.
  virtual void SetIcon(const RgbaImage& icon) = 0;
  // Asks the desktop to draw the person's eye to the window, where it has a
  // way to; nothing when the window has the focus already.
  virtual void RequestAttention() = 0;
  // Whether the screen is to be kept on by the platform's other means (the
  // session bus's screensaver service): the window keeps the screensaver
  // rule itself where its display has a way to.
  [[nodiscard]] virtual bool WantsScreenKeptOn() const { return false; }

  // The connection the platform sleeps on, or nullptr when there is none to
  // watch (then WaitForEvents serves).
  [[nodiscard]] virtual const DisplayLink* link() const = 0;
  // Without a link: one slice of the window's own wait, up to `timeout_ns`,
  // for an event or a signal on `signal_fd`. The sleep is `sleeper`'s when
  // one is given (the sound server is served in it). True when the wait
  // ended for an event or the signal.
  virtual bool WaitForEvents(std::int64_t timeout_ns, int signal_fd, PollSleeper* sleeper) = 0;

  // The display has gone: forgets the window, its link and whatever the
  // display holds for it, without a word to the display (a word to a lost X
  // server makes Xlib end the process).
  virtual void Abandon() = 0;
};

// The screensaver may blank the screen while the window is a window, and is
// held off while it is fullscreen (asked for at start, made so by the
// window manager, or simply covering its whole display): a clock left in a
// corner all day should not keep the screen lit, one shown as a desk clock
// should. Each window tells its desktop what Follow returns.
class ScreensaverRule {
 public:
  // Whether the screensaver is to be held off now that the window is (or
  // is not) fullscreen; nothing when the desktop was last told just that.
  [[nodiscard]] std::optional<bool> Follow(bool fullscreen) {
    if (held_off_ == fullscreen) return std::nullopt;
    held_off_ = fullscreen;
    return fullscreen;
  }

 private:
  std::optional<bool> held_off_;  // what the desktop was last told
};

}  // namespace velm
