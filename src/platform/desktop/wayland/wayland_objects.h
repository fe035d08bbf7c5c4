// Owning the Wayland window's objects: each in a unique_ptr whose deleter
// sends the object's destroy request (the connection's flushes what is
// left and disconnects; xkbcommon's drop their reference). The window then
// ends in the order its members were made, last first, and a null pointer
// needs no check.
#pragma once

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_shm_pool;
struct wl_buffer;
struct wl_callback;
struct wl_seat;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;
struct xdg_activation_v1;
struct xdg_activation_token_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace velm {

struct WaylandDeleter {
  void operator()(wl_display* object) const;
  void operator()(wl_registry* object) const;
  void operator()(wl_compositor* object) const;
  void operator()(wl_shm* object) const;
  void operator()(wl_shm_pool* object) const;
  void operator()(wl_buffer* object) const;
  void operator()(wl_callback* object) const;
  void operator()(wl_seat* object) const;
  void operator()(wl_keyboard* object) const;
  void operator()(wl_output* object) const;
  void operator()(wl_surface* object) const;
  void operator()(xdg_wm_base* object) const;
  void operator()(xdg_surface* object) const;
  void operator()(xdg_toplevel* object) const;
  void operator()(zxdg_decoration_manager_v1* object) const;
  void operator()(zxdg_toplevel_decoration_v1* object) const;
  void operator()(zwp_idle_inhibit_manager_v1* object) const;
  void operator()(zwp_idle_inhibitor_v1* object) const;
  void operator()(xdg_activation_v1* object) const;
  void operator()(xdg_activation_token_v1* object) const;
  void operator()(xkb_context* object) const;
  void operator()(xkb_keymap* object) const;
  void operator()(xkb_state* object) const;
};

template <typename T>
using WaylandPtr = std::unique_ptr<T, WaylandDeleter>;

}  // namespace velm
