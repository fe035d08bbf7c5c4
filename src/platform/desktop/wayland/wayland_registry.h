// The compositor's globals that the Wayland window binds, as its registry
// announces them, and the outputs with their current modes and scales.
//
// Bound are the compositor, shared memory, xdg-shell's window manager base
// (whose pings are answered here), the first seat, every output, and, where
// the compositor has them, xdg-decoration, idle-inhibit and xdg-activation.
// The globals come as the caller dispatches the connection's events (a
// roundtrip after the registry is made brings them all).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "platform/desktop/wayland/wayland_objects.h"

namespace velm {

class WaylandRegistry {
 public:
  struct Hooks {
    std::function<void(wl_seat*)> seat_bound;  // the seat has just been bound
    std::function<void()> outputs_changed;     // an output has said all of a change
  };

  WaylandRegistry(wl_display* display, Hooks hooks);
  ~WaylandRegistry();
  WaylandRegistry(const WaylandRegistry&) = delete;
  WaylandRegistry& operator=(const WaylandRegistry&) = delete;

  // Null until bound; the last three stay null on a compositor without them.
  [[nodiscard]] wl_compositor* compositor() const { return compositor_.get(); }
  [[nodiscard]] wl_shm* shm() const { return shm_.get(); }
  [[nodiscard]] xdg_wm_base* wm_base() const { return wm_base_.get(); }
  [[nodiscard]] zxdg_decoration_manager_v1* decorations() const { return decorations_.get(); }
  [[nodiscard]] zwp_idle_inhibit_manager_v1* inhibits() const { return inhibits_.get(); }
  [[nodiscard]] xdg_activation_v1* activation() const { return activation_.get(); }

  // The largest scale of the outputs in `on` (those a surface is on), or of
  // any output while it is on none yet (the first one's scale is the
  // likeliest); at least 1.
  [[nodiscard]] int ScaleOf(std::span<wl_output* const> on) const;

  // The room for a window, in the compositor's units: the current mode of
  // the first output that has one, over its scale; 0 x 0 when none has said.
  struct Room {
    int width = 0;
    int height = 0;
  };
  [[nodiscard]] Room RoomOnAnOutput() const;

 private:
  struct Output {
    int scale = 1;
    int width = 0;  // the current mode, in the output's pixels
    int height = 0;
  };

  static void Global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void* self, wl_registry* registry, std::uint32_t name);
  static void OutputGeometry(void* self, wl_output* output, std::int32_t x, std::int32_t y,
                             std::int32_t width_mm, std::int32_t height_mm, std::int32_t subpixel,
                             const char* make, const char* model, std::int32_t transform);
  static void OutputMode(void* self, wl_output* output, std::uint32_t flags, std::int32_t width,
                         std::int32_t height, std::int32_t refresh);
  static void OutputDone(void* self, wl_output* output);
  static void OutputScale(void* self, wl_output* output, std::int32_t factor);

  Hooks hooks_;
  // In the order they are destroyed in, last first.
  WaylandPtr<wl_registry> registry_;
  WaylandPtr<wl_compositor> compositor_;
  WaylandPtr<wl_shm> shm_;
  WaylandPtr<xdg_wm_base> wm_base_;
  WaylandPtr<zxdg_decoration_manager_v1> decorations_;
  WaylandPtr<zwp_idle_inhibit_manager_v1> inhibits_;
  WaylandPtr<xdg_activation_v1> activation_;
  std::vector<WaylandPtr<wl_output>> output_objects_;
  WaylandPtr<wl_seat> seat_;
  std::map<wl_output*, Output> outputs_;
};

}  // namespace velm
