// The window on a Wayland compositor, of velm's own: "VELM Clock & Alarm",
// resizable, the screen at 4:3 inside it with black bars (scaler.h), drawn
// in software into shared-memory buffers (wl_shm), without SDL and so
// without EGL or any GL.
//
// Each present draws only the window pixels that show a changed part of the
// screen, into a buffer the compositor has let go of, and damages only them,
// so the compositor recomposites those alone. Buffers are made as they are
// needed, for the size the window is shown at: one, and another only while
// the compositor still holds it (it keeps the one shown until the next is
// attached, and most let go of it well before), a third only while both
// are held. Each remembers what has changed since it was last drawn, and is
// brought up to date when its turn comes.
//
// The buffers are the window's size times the scale of the outputs it is
// on (the largest), so that a scale of 2 stays crisp. The size comes from
// the compositor (xdg-shell's configure), or, when it leaves it to the
// window, the largest whole multiple of 640 x 480 that fits the output.
// Decorations are the compositor's where it offers them (xdg-decoration);
// where it draws none the window has none. The screensaver is held off
// while the window is fullscreen (idle-inhibit, or where the compositor has
// none, the platform's other means: WantsScreenKeptOn), as on X11. Keys come with
// the keysyms and modifiers xkbcommon reads from the keymap the compositor
// sends (a virtual keyboard's own, say); the desktop's
// icon for the window is the one its desktop file names (the app id
// "velm"), as Wayland has it.
//
// The connection is the window's; the platform sleeps on its socket
// (display_link.h) and then pumps it here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/input/key_translation.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/scaled_view/scaler.h"

struct wl_display;

namespace velm {

class WaylandWindow {
 public:
  // A key pressed in the window: its Linux input code (as evdev numbers
  // keys), the keysym the compositor's keymap gives it with the level
  // chosen (0 while no keymap has come), and the modifiers and locks then
  // in force.
  struct KeyPress {
    std::uint32_t code;
    std::uint32_t keysym;
    KeyModifiers modifiers;
  };

  // Connects to the compositor that WAYLAND_DISPLAY names (`display_name`;
  // empty: the default one) and opens the window, fullscreen when asked.
  // nullptr, without a word, when no compositor answers, or when
  // `only_decorated` and the compositor would draw no decorations for it
  // (the caller has another way to show it then); throws PlatformError
  // when one answers but lacks what the window needs.
  static std::unique_ptr<WaylandWindow> Open(const std::string& display_name, bool fullscreen,
                                             bool only_decorated);
  ~WaylandWindow();
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  [[nodiscard]] wl_display* display() const;
  [[nodiscard]] const std::string& display_name() const { return display_name_; }

  // Shows `frame`, of which only the pixels inside `changed` differ from the
  // frame shown before.
  void Show(const Framebuffer& frame, Rect changed);

  // Reads what the compositor has sent, without blocking, and acts on it;
  // the keys pressed meanwhile are added to `keys`. True once the person
  // has asked the window to close. Throws PlatformError when the
  // compositor has ended the connection for a fault of the program's.
  bool Pump(std::vector<KeyPress>& keys);

  // Whether the screen is to be kept on by other means: the window is
  // fullscreen and the compositor has no idle-inhibit to keep it on with.
  [[nodiscard]] bool WantsScreenKeptOn() const;

  // Asks the compositor to draw the person's eye to the window, where it
  // has a way to (xdg-activation); nothing otherwise.
  void RequestAttention();

  // The compositor has gone: forgets the connection without a word to it.
  void Abandon();

  struct State;

 private:
  WaylandWindow(std::string display_name, std::unique_ptr<State> state);

  std::string display_name_;
  std::unique_ptr<State> state_;
};

}  // namespace velm
