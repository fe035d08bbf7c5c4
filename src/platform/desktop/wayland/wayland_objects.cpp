// The destroy requests behind WaylandPtr.
#include "platform/desktop/wayland/wayland_objects.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

// The protocols' code, written by wayland-scanner at build time.
#include <idle-inhibit-unstable-v1.h>
#include <xdg-activation-v1.h>
#include <xdg-decoration-unstable-v1.h>
#include <xdg-shell.h>

namespace velm {

void WaylandDeleter::operator()(wl_display* display) const {
  wl_display_flush(display);
  wl_display_disconnect(display);
}
void WaylandDeleter::operator()(wl_registry* object) const { wl_registry_destroy(object); }
void WaylandDeleter::operator()(wl_compositor* object) const { wl_compositor_destroy(object); }
void WaylandDeleter::operator()(wl_shm* object) const { wl_shm_destroy(object); }
void WaylandDeleter::operator()(wl_shm_pool* object) const { wl_shm_pool_destroy(object); }
void WaylandDeleter::operator()(wl_buffer* object) const { wl_buffer_destroy(object); }
void WaylandDeleter::operator()(wl_callback* object) const { wl_callback_destroy(object); }
void WaylandDeleter::operator()(wl_seat* object) const { wl_seat_destroy(object); }
void WaylandDeleter::operator()(wl_keyboard* object) const { wl_keyboard_destroy(object); }
void WaylandDeleter::operator()(wl_output* object) const { wl_output_destroy(object); }
void WaylandDeleter::operator()(wl_surface* object) const { wl_surface_destroy(object); }
void WaylandDeleter::operator()(xdg_wm_base* object) const { xdg_wm_base_destroy(object); }
void WaylandDeleter::operator()(xdg_surface* object) const { xdg_surface_destroy(object); }
void WaylandDeleter::operator()(xdg_toplevel* object) const { xdg_toplevel_destroy(object); }
void WaylandDeleter::operator()(zxdg_decoration_manager_v1* object) const {
  zxdg_decoration_manager_v1_destroy(object);
}
void WaylandDeleter::operator()(zxdg_toplevel_decoration_v1* object) const {
  zxdg_toplevel_decoration_v1_destroy(object);
}
void WaylandDeleter::operator()(zwp_idle_inhibit_manager_v1* object) const {
  zwp_idle_inhibit_manager_v1_destroy(object);
}
void WaylandDeleter::operator()(zwp_idle_inhibitor_v1* object) const {
  zwp_idle_inhibitor_v1_destroy(object);
}
void WaylandDeleter::operator()(xdg_activation_v1* object) const {
  xdg_activation_v1_destroy(object);
}
void WaylandDeleter::operator()(xdg_activation_token_v1* object) const {
  xdg_activation_token_v1_destroy(object);
}
void WaylandDeleter::operator()(xkb_context* object) const { xkb_context_unref(object); }
void WaylandDeleter::operator()(xkb_keymap* object) const { xkb_keymap_unref(object); }
void WaylandDeleter::operator()(xkb_state* object) const { xkb_state_unref(object); }

}  // namespace velm
