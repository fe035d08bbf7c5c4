// The Wayland seat's keyboard: the keymap the compositor sends (a virtual
// keyboard's own, say) read with xkbcommon, and each key pressed, with the
// modifiers and locks then in force, as the console's key: by the keysym
// the keymap gives it (keysym_keys.h), or by where it sits while no keymap
// has come (wayland_keys.h).
#pragma once

#include <cstdint>

#include "console/input/keyboard.h"
#include "platform/desktop/wayland/wayland_objects.h"

struct wl_array;

namespace velm {

class WaylandKeyboard {
 public:
  // Listens to `seat`, whose keyboard comes and goes with its capabilities.
  explicit WaylandKeyboard(wl_seat* seat);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // Where the keys pressed go while the connection's events are dispatched
  // (the window's pump); nullptr: nowhere.
  void CollectInto(KeyBuffer* keys) { keys_ = keys; }

 private:
  static void SeatCapabilities(void* self, wl_seat* seat, std::uint32_t capabilities);
  static void SeatName(void* self, wl_seat* seat, const char* name);
  static void Keymap(void* self, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void Enter(void* self, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface,
                    wl_array* keys);
  static void Leave(void* self, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface);
  static void KeyEvent(void* self, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                       std::uint32_t key, std::uint32_t state);
  static void Modifiers(void* self, wl_keyboard* keyboard, std::uint32_t serial,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group);
  static void RepeatInfo(void* self, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);

  WaylandPtr<xkb_context> xkb_;
  WaylandPtr<xkb_keymap> keymap_;
  WaylandPtr<xkb_state> state_;
  WaylandPtr<wl_keyboard> keyboard_;
  KeyBuffer* keys_ = nullptr;
};

}  // namespace velm
