// Two things the Wayland window asks of the desktop, where the compositor
// offers them: holding the screensaver off (idle-inhibit, while the window
// is fullscreen: the screensaver rule of desktop_window.h), and drawing the
// person's eye to the window (xdg-activation: a token for the surface, then
// the request to activate it). Without them, nothing.
#pragma once

#include "platform/desktop/wayland/wayland_objects.h"

namespace velm {

class IdleAndActivation {
 public:
  // The managers are the registry's and the surface the window's; all of
  // them outlive this.
  IdleAndActivation(wl_display* display, zwp_idle_inhibit_manager_v1* inhibits,
                    xdg_activation_v1* activation, wl_surface* surface);
  ~IdleAndActivation();
  IdleAndActivation(const IdleAndActivation&) = delete;
  IdleAndActivation& operator=(const IdleAndActivation&) = delete;

  // Holds the screensaver off while the surface is shown, or lets it run.
  void HoldOffScreensaver(bool hold);
  // Asks for the person's attention (once at a time: a request under way
  // is not asked again).
  void RequestAttention();

 private:
  static void TokenDone(void* self, xdg_activation_token_v1* token, const char* text);

  wl_display* display_;
  zwp_idle_inhibit_manager_v1* inhibits_;
  xdg_activation_v1* activation_;
  wl_surface* surface_;
  // In the order they are destroyed in, last first.
  WaylandPtr<zwp_idle_inhibitor_v1> inhibitor_;
  WaylandPtr<xdg_activation_token_v1> token_;
};

}  // namespace velm
