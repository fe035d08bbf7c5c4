// The seat's keyboard, its keymap and its key presses.
#include "platform/desktop/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <optional>

#include "console/input/key_translation.h"
#include "platform/desktop/wayland/wayland_keys.h"
#include "platform/desktop/window/keysym_keys.h"

namespace velm {

WaylandKeyboard::WaylandKeyboard(wl_seat* seat) {
  static constexpr wl_seat_listener kSeatListener = {&SeatCapabilities, &SeatName};
  wl_seat_add_listener(seat, &kSeatListener, this);
}

WaylandKeyboard::~WaylandKeyboard() = default;

void WaylandKeyboard::SeatCapabilities(void* self, wl_seat* seat, std::uint32_t capabilities) {
  static constexpr wl_keyboard_listener kKeyboardListener = {&Keymap,   &Enter,     &Leave,
                                                             &KeyEvent, &Modifiers, &RepeatInfo};
  auto* k = static_cast<WaylandKeyboard*>(self);
  const bool has = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has && !k->keyboard_) {
    k->keyboard_.reset(wl_seat_get_keyboard(seat));
    wl_keyboard_add_listener(k->keyboard_.get(), &kKeyboardListener, k);
  } else if (!has && k->keyboard_) {
    k->keyboard_.reset();
  }
}

void WaylandKeyboard::SeatName(void*, wl_seat*, const char*) {}

void WaylandKeyboard::Keymap(void* self, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                             std::uint32_t size) {
  auto* k = static_cast<WaylandKeyboard*>(self);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  if (!k->xkb_) k->xkb_.reset(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  xkb_keymap* keymap =
      !k->xkb_ ? nullptr
               : xkb_keymap_new_from_buffer(k->xkb_.get(), static_cast<const char*>(text),
                                            strnlen(static_cast<const char*>(text), size),
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr) return;
  k->state_.reset();
  k->keymap_.reset(keymap);
  k->state_.reset(xkb_state_new(keymap));
}

void WaylandKeyboard::Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void WaylandKeyboard::Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

void WaylandKeyboard::KeyEvent(void* self, wl_keyboard*, std::uint32_t, std::uint32_t,
                               std::uint32_t key, std::uint32_t state) {
  auto* k = static_cast<WaylandKeyboard*>(self);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || k->keys_ == nullptr) return;
  KeyModifiers modifiers;
  if (k->state_) {
    const auto on = [k](const char* name) {
      return xkb_state_mod_name_is_active(k->state_.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    modifiers.shift = on(XKB_MOD_NAME_SHIFT);
    modifiers.ctrl = on(XKB_MOD_NAME_CTRL);
    modifiers.alt = on(XKB_MOD_NAME_ALT);
    modifiers.caps_lock = on(XKB_MOD_NAME_CAPS);
    modifiers.num_lock = on(XKB_MOD_NAME_NUM);
  }
  // By the keysym the compositor's keymap gives (xkbcommon numbers keys as
  // X does, 8 above the input codes); by where the key sits only while no
  // keymap has come.
  const xkb_keysym_t keysym =
      k->state_ ? xkb_state_key_get_one_sym(k->state_.get(), key + 8) : XKB_KEY_NoSymbol;
  const std::optional<Key> pressed = keysym != XKB_KEY_NoSymbol ? KeyFromKeysym(keysym, modifiers)
                                                                : KeyFromWayland(key, modifiers);
  if (pressed) k->keys_->Push(*pressed);
}

void WaylandKeyboard::Modifiers(void* self, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                                std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  auto* k = static_cast<WaylandKeyboard*>(self);
  if (k->state_) xkb_state_update_mask(k->state_.get(), depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

}  // namespace velm
