// Keys by the keysyms a layout gives them reach the console as what they
// are: the layout's characters, and the named keys wherever a keymap puts
// them.
#include "platform/desktop/window/keysym_keys.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace velm {
namespace {

TEST(KeysymKeys, KeysAreWhatTheLayoutSays) {
  constexpr KeyModifiers none{};
  constexpr KeyModifiers shift{.shift = true};
  constexpr KeyModifiers num{.num_lock = true};
  constexpr KeyModifiers ctrl{.ctrl = true};
  constexpr KeyModifiers alt{.alt = true};
  constexpr KeyModifiers caps_ctrl{.ctrl = true, .caps_lock = true};
  struct Case {
    const char* what;
    std::uint32_t keysym;
    KeyModifiers modifiers;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"German Shift+. is a colon", XKB_KEY_colon, shift, Key::Char(':')},
      {"French Shift+a-grave is zero", XKB_KEY_0, shift, Key::Char('0')},
      {"French Shift+e-grave is seven", XKB_KEY_7, shift, Key::Char('7')},
      {"a letter as the layout cases it", XKB_KEY_Q, shift, Key::Char('Q')},
      {"a small letter", XKB_KEY_z, none, Key::Char('z')},
      // Code page 437 has a-umlaut at 0x84 and sharp s at 0xE1.
      {"a-umlaut in code page 437", XKB_KEY_adiaeresis, none, Key::Char(0x84)},
      {"sharp s in code page 437", XKB_KEY_ssharp, none, Key::Char(0xE1)},
      {"the euro sign, which code page 437 lacks", XKB_KEY_EuroSign, none, std::nullopt},
      {"space", XKB_KEY_space, none, Key::Char(' ')},
      {"Escape, wherever the keymap puts it", XKB_KEY_Escape, none, Key::Char(27)},
      {"Enter", XKB_KEY_Return, none, Key::Char('\r')},
      {"the keypad's Enter", XKB_KEY_KP_Enter, none, Key::Char('\r')},
      {"Backspace", XKB_KEY_BackSpace, none, Key::Char(8)},
      {"Tab", XKB_KEY_Tab, none, Key::Char('\t')},
      // Shift+Tab is the extended key 15.
      {"Shift+Tab as X names it", XKB_KEY_ISO_Left_Tab, shift, Key::Extended(15)},
      {"F1", XKB_KEY_F1, none, Key::Extended(scan::kF1)},
      // F10 is 59 + 9; Shift+F1 is 84.
      {"F10", XKB_KEY_F10, none, Key::Extended(68)},
      {"Shift+F1", XKB_KEY_F1, shift, Key::Extended(84)},
      {"F12", XKB_KEY_F12, none, Key::Extended(scan::kF12)},
      {"Up", XKB_KEY_Up, none, Key::Extended(scan::kUp)},
      {"Page Down", XKB_KEY_Next, none, Key::Extended(scan::kPageDown)},
      {"a keypad digit, whatever the lock says", XKB_KEY_KP_7, none, Key::Char('7')},
      {"a keypad cursor key, whatever the lock says", XKB_KEY_KP_Home, num,
       Key::Extended(scan::kHome)},
      {"the keypad's point", XKB_KEY_KP_Decimal, none, Key::Char('.')},
      {"the keypad's plus", XKB_KEY_KP_Add, none, Key::Char('+')},
      // Ctrl+C is 3, with or without Caps Lock.
      {"Ctrl+c", XKB_KEY_c, ctrl, Key::Char(3)},
      {"Ctrl+C with Caps Lock", XKB_KEY_C, caps_ctrl, Key::Char(3)},
      // Alt+Z reports Z's scan code, 44, wherever the layout puts Z.
      {"Alt+z by the letter", XKB_KEY_z, alt, Key::Extended(44)},
      // Alt+1 is 120.
      {"Alt+1", XKB_KEY_1, alt, Key::Extended(120)},
      {"Ctrl+[ is Escape", XKB_KEY_bracketleft, ctrl, Key::Char(27)},
      // Alt+- is 130.
      {"Alt+- by the character", XKB_KEY_minus, alt, Key::Extended(130)},
      {"Ctrl with a letter the console lacked", XKB_KEY_adiaeresis, ctrl, std::nullopt},
      {"Shift alone", XKB_KEY_Shift_L, shift, std::nullopt},
      {"Caps Lock alone", XKB_KEY_Caps_Lock, none, std::nullopt},
      {"no symbol", XKB_KEY_NoSymbol, none, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromKeysym(c.keysym, c.modifiers), c.key) << c.what;
  }
}

}  // namespace
}  // namespace velm
