// Turns a browser key press into the key the console reports, through the
// same translation as the window's keys (console/input/key_translation.h).
//
// The browser names a key's place on the keyboard by its DOM `code`
// ("KeyA", "Digit1", "ArrowLeft"), which maps one to one onto the USB HID
// usage codes the translation takes. It does not say whether Caps Lock or
// Num Lock is on; the `key` it reports (what the press types) does: a letter
// whose case differs from the Shift state was typed with Caps Lock, and a
// keypad key that types a digit with Num Lock. Pure; no browser calls.
#pragma once

#include <optional>
#include <string_view>

#include "console/input/key_translation.h"
#include "console/input/keyboard.h"

namespace velm {

struct DomKeyPress {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // KeyboardEvent.key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key position of a DOM code, or nothing for a code the console did not
// have (or one this table does not know).
[[nodiscard]] std::optional<KeyPosition> KeyPositionOfDomCode(std::string_view code);

// The key the console reports for the press, or nothing.
[[nodiscard]] std::optional<Key> KeyFromDom(const DomKeyPress& press);

}  // namespace velm
