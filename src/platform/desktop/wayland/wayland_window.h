// The window on a Wayland compositor, of velm's own: "VELM Clock & Alarm",
// resizable, the screen at 4:3 inside it with black bars (scaled_view.h),
// drawn in software into shared-memory buffers (shm_buffers.h), without SDL
// and so without EGL or any GL. A commit waits for the frame the one before
// asked for to be shown; presents meanwhile go into the next.
//
// The buffers are the window's size times the scale of the outputs it is
// on (the largest), so that a scale of 2 stays crisp. The size comes from
// the compositor (xdg-shell's configure), or, when it leaves it to the
// window, the largest whole multiple of 640 x 480 that fits the output.
// Decorations are the compositor's where it offers them (xdg-decoration);
// where it has no way to draw them, libdecor's (its plugin draws a title
// bar and borders in subsurfaces of its own). The screensaver is held off
// while the window is fullscreen (idle-inhibit, or where the compositor has
// none, the platform's other means: WantsScreenKeptOn), and the person's
// eye drawn to the window, where the compositor has a way
// (idle_and_activation.h). Keys come with the
// keysyms and modifiers xkbcommon reads from the keymap the compositor
// sends (wayland_keyboard.h); the desktop's icon for the window is the one
// its desktop file names (the app id "velm"), as Wayland has it.
//
// The connection is the window's; the platform sleeps on its socket
// (wayland_display_link.h) and then pumps it here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/platform.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/desktop/wayland/wayland_display_link.h"
#include "platform/desktop/window/desktop_window.h"

namespace velm {

class WaylandWindow final : public DesktopWindow {
 public:
  // Connects to the compositor that WAYLAND_DISPLAY names (`display_name`;
  // empty: the default one) and opens the window, fullscreen when asked.
  // nullptr, without a word, when no compositor answers; throws
  // PlatformError when one answers but lacks what the window needs.
  static std::unique_ptr<WaylandWindow> Open(const std::string& display_name, bool fullscreen);
  ~WaylandWindow() override;
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  void Show(const Framebuffer& frame, Rect changed) override;
  // Throws PlatformError when the compositor has ended the connection for a
  // fault of the program's.
  bool Pump(KeyBuffer& keys) override;
  // The icon is the desktop file's: nothing to do.
  void SetIcon(const RgbaImage& icon) override { static_cast<void>(icon); }
  void RequestAttention() override;
  // Fullscreen on a compositor without idle-inhibit.
  [[nodiscard]] bool WantsScreenKeptOn() const override;
  [[nodiscard]] const DisplayLink* link() const override { return link_.get(); }
  // Only once the compositor is lost (the link is gone with it): a plain
  // sleep, as the speaker's sleep when it has one.
  bool WaitForEvents(std::int64_t timeout_ns, int signal_fd, PollSleeper* sleeper) override;
  void Abandon() override;

  struct State;

 private:
  WaylandWindow(std::string display_name, std::unique_ptr<State> state);

  std::string display_name_;
  std::unique_ptr<State> state_;
  std::unique_ptr<WaylandDisplayLink> link_;
};

}  // namespace velm
