// The idle inhibitor and the activation token.
#include "platform/desktop/wayland/idle_and_activation.h"

#include <wayland-client.h>

// The protocols' code, written by wayland-scanner at build time.
#include <idle-inhibit-unstable-v1.h>
#include <xdg-activation-v1.h>

namespace velm {

IdleAndActivation::IdleAndActivation(wl_display* display, zwp_idle_inhibit_manager_v1* inhibits,
                                     xdg_activation_v1* activation, wl_surface* surface)
    : display_(display), inhibits_(inhibits), activation_(activation), surface_(surface) {}

IdleAndActivation::~IdleAndActivation() = default;

void IdleAndActivation::HoldOffScreensaver(bool hold) {
  if (inhibits_ == nullptr) return;
  if (hold && !inhibitor_) {
    inhibitor_.reset(zwp_idle_inhibit_manager_v1_create_inhibitor(inhibits_, surface_));
  } else if (!hold) {
    inhibitor_.reset();
  }
}

void IdleAndActivation::RequestAttention() {
  static constexpr xdg_activation_token_v1_listener kTokenListener = {&TokenDone};
  if (activation_ == nullptr || token_) return;
  token_.reset(xdg_activation_v1_get_activation_token(activation_));
  xdg_activation_token_v1_add_listener(token_.get(), &kTokenListener, this);
  xdg_activation_token_v1_set_surface(token_.get(), surface_);
  xdg_activation_token_v1_commit(token_.get());
  wl_display_flush(display_);
}

void IdleAndActivation::TokenDone(void* self, xdg_activation_token_v1* token, const char* text) {
  auto* a = static_cast<IdleAndActivation*>(self);
  xdg_activation_v1_activate(a->activation_, text, a->surface_);
  if (a->token_.get() == token) a->token_.reset();
}

}  // namespace velm
