// Turns a key press on a PC keyboard into the key the console reports, as
// its keyboard BIOS did on a US layout: characters with Shift, Caps Lock
// and Ctrl applied, and function, cursor and Alt keys as extended keys with
// their PC scan codes (see keyboard.h).
//
// Keys are named by their position on the keyboard, as USB HID usage codes
// (which SDL's scancodes are), so this table needs no SDL. Modifier keys,
// the lock keys, Print Screen, Pause and keys the console did not have give
// nothing, and so do combinations it did not report (Ctrl+1, say).
#pragma once

#include <cstdint>
#include <optional>

#include "console/input/keyboard.h"

namespace velm {

// USB HID keyboard usage codes of the keys the console knew.
enum class KeyPosition : std::uint16_t {
  kA = 4,  // A-Z are 4-29
  kZ = 29,
  k1 = 30,  // 1-9 are 30-38, then 0
  k0 = 39,
  kEnter = 40,
  kEscape = 41,
  kBackspace = 42,
  kTab = 43,
  kSpace = 44,
  kMinus = 45,
  kEquals = 46,
  kLeftBracket = 47,
  kRightBracket = 48,
  kBackslash = 49,
  kSemicolon = 51,
  kApostrophe = 52,
  kGrave = 53,
  kComma = 54,
  kPeriod = 55,
  kSlash = 56,
  kCapsLock = 57,
  kF1 = 58,  // F1-F12 are 58-69
  kF10 = 67,
  kF11 = 68,
  kF12 = 69,
  kInsert = 73,
  kHome = 74,
  kPageUp = 75,
  kDelete = 76,
  kEnd = 77,
  kPageDown = 78,
  kRight = 79,
  kLeft = 80,
  kDown = 81,
  kUp = 82,
  kNumLock = 83,
  kKeypadDivide = 84,
  kKeypadMultiply = 85,
  kKeypadMinus = 86,
  kKeypadPlus = 87,
  kKeypadEnter = 88,
  kKeypad1 = 89,  // keypad 1-9 are 89-97, then 0 and the point
  kKeypad0 = 98,
  kKeypadPeriod = 99,
  kNonUsBackslash = 100,  // the extra key beside the left Shift
  kLeftCtrl = 224,        // then Shift, Alt, GUI, and the right ones 228-231
};

// The modifier keys held and the lock states at the press.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// The key the console reports for a press, or nothing.
[[nodiscard]] std::optional<Key> TranslateKey(KeyPosition position, KeyModifiers modifiers);

}  // namespace velm
