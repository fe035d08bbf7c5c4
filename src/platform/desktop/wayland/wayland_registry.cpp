// Binding the globals as they are announced, and keeping what the outputs
// say of themselves.
#include "platform/desktop/wayland/wayland_registry.h"

#include <wayland-client.h>

// The protocols' code, written by wayland-scanner at build time.
#include <idle-inhibit-unstable-v1.h>
#include <xdg-activation-v1.h>
#include <xdg-decoration-unstable-v1.h>
#include <xdg-shell.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace velm {

namespace {

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener = {&Ping};

}  // namespace

WaylandRegistry::WaylandRegistry(wl_display* display, Hooks hooks)
    : hooks_(std::move(hooks)), registry_(wl_display_get_registry(display)) {
  static constexpr wl_registry_listener kListener = {&Global, &GlobalRemove};
  wl_registry_add_listener(registry_.get(), &kListener, this);
}

WaylandRegistry::~WaylandRegistry() = default;

void WaylandRegistry::Global(void* self, wl_registry* registry, std::uint32_t name,
                             const char* interface, std::uint32_t version) {
  static constexpr wl_output_listener kOutputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                                         &OutputScale,    nullptr,     nullptr};
  auto* r = static_cast<WaylandRegistry*>(self);
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name) {
    r->compositor_.reset(Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4));
  } else if (is == wl_shm_interface.name) {
    r->shm_.reset(Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1));
  } else if (is == xdg_wm_base_interface.name) {
    r->wm_base_.reset(Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 4));
    xdg_wm_base_add_listener(r->wm_base_.get(), &kWmBaseListener, r);
  } else if (is == wl_seat_interface.name && !r->seat_) {
    r->seat_.reset(Bind<wl_seat>(registry, name, &wl_seat_interface, version, 4));
    if (r->hooks_.seat_bound) r->hooks_.seat_bound(r->seat_.get());
  } else if (is == wl_output_interface.name) {
    auto* output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    r->output_objects_.emplace_back(output);
    r->outputs_[output] = Output{};
    wl_output_add_listener(output, &kOutputListener, r);
  } else if (is == zxdg_decoration_manager_v1_interface.name) {
    r->decorations_.reset(Bind<zxdg_decoration_manager_v1>(
        registry, name, &zxdg_decoration_manager_v1_interface, version, 1));
  } else if (is == zwp_idle_inhibit_manager_v1_interface.name) {
    r->inhibits_.reset(Bind<zwp_idle_inhibit_manager_v1>(
        registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1));
  } else if (is == xdg_activation_v1_interface.name) {
    r->activation_.reset(
        Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1));
  }
}

void WaylandRegistry::GlobalRemove(void*, wl_registry*, std::uint32_t) {}

void WaylandRegistry::OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, const char*, const char*,
                                     std::int32_t) {}

void WaylandRegistry::OutputMode(void* self, wl_output* output, std::uint32_t flags,
                                 std::int32_t width, std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  Output& info = static_cast<WaylandRegistry*>(self)->outputs_[output];
  info.width = width;
  info.height = height;
}

void WaylandRegistry::OutputDone(void* self, wl_output*) {
  auto* r = static_cast<WaylandRegistry*>(self);
  if (r->hooks_.outputs_changed) r->hooks_.outputs_changed();
}

void WaylandRegistry::OutputScale(void* self, wl_output* output, std::int32_t factor) {
  static_cast<WaylandRegistry*>(self)->outputs_[output].scale = std::max(1, factor);
}

int WaylandRegistry::ScaleOf(std::span<wl_output* const> on) const {
  int best = 0;
  for (wl_output* output : on) {
    if (auto it = outputs_.find(output); it != outputs_.end())
      best = std::max(best, it->second.scale);
  }
  if (best == 0) {
    for (const auto& [output, info] : outputs_) best = std::max(best, info.scale);
  }
  return std::max(best, 1);
}

WaylandRegistry::Room WaylandRegistry::RoomOnAnOutput() const {
  for (const auto& [output, info] : outputs_) {
    if (info.width > 0 && info.height > 0) {
      return {info.width / std::max(info.scale, 1), info.height / std::max(info.scale, 1)};
    }
  }
  return {};
}

}  // namespace velm
