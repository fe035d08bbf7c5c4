// Keys as a Wayland compositor numbers them reach the console as the same
// keys pressed on a PC keyboard.
#include "platform/desktop/wayland/wayland_keys.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace velm {
namespace {

TEST(WaylandKeys, InputCodesGiveTheConsolesKeys) {
  constexpr KeyModifiers none{};
  constexpr KeyModifiers shift{.shift = true};
  constexpr KeyModifiers num{.num_lock = true};
  constexpr KeyModifiers alt{.alt = true};
  struct Case {
    std::uint32_t code;
    KeyModifiers modifiers;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {KEY_A, none, Key::Char('a')},
      {KEY_Q, shift, Key::Char('Q')},  // Q and A sit apart in both numberings
      {KEY_M, none, Key::Char('m')},
      {KEY_0, none, Key::Char('0')},
      {KEY_1, shift, Key::Char('!')},
      {KEY_ENTER, none, Key::Char('\r')},
      {KEY_ESC, none, Key::Char(27)},
      {KEY_SPACE, none, Key::Char(' ')},
      {KEY_DOT, none, Key::Char('.')},
      {KEY_APOSTROPHE, shift, Key::Char('"')},
      {KEY_KP7, num, Key::Char('7')},
      {KEY_KP7, none, Key::Extended(scan::kHome)},
      {KEY_F1, none, Key::Extended(scan::kF1)},
      {KEY_F12, none, Key::Extended(scan::kF12)},
      {KEY_PAGEDOWN, none, Key::Extended(scan::kPageDown)},
      {KEY_UP, none, Key::Extended(scan::kUp)},
      {KEY_X, alt, Key::Extended(45)},  // Alt+X, the PC's scan code of X
      {KEY_LEFTSHIFT, shift, std::nullopt},
      {KEY_CAPSLOCK, none, std::nullopt},
      {KEY_SYSRQ, none, std::nullopt},
      {KEY_MUTE, none, std::nullopt},
      {100000, none, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromWayland(c.code, c.modifiers), c.key) << "input code " << c.code;
  }
}

}  // namespace
}  // namespace velm
