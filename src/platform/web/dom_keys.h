// Turns a browser key press into the key the console reports.
//
// A key that types a character types the character the user's own layout
// gives it: the browser's `key` ("q", ":", "é"; already with Shift, Caps Lock
// and AltGr applied), in code page 437, so a German Shift+. is ":" and a
// French Shift+& is "1". Every other key (Enter, Escape, Backspace, Tab, the
// function and cursor keys, the keypad's keys without Num Lock) and every
// press with Alt held go by the key's place, the DOM `code` ("Enter",
// "ArrowLeft", "KeyA"), which maps one to one onto the USB HID usage codes
// of the window's translation (console/input/key_translation.h), as the
// console's keyboard reported them: Alt+A is Alt+A wherever the layout has
// its letters. A press on a typing key that types nothing yet (a dead key,
// an input method's key) gives nothing. Pure; no browser calls.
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
  bool alt = false;  // Alt held (AltGr, which types characters, is not Alt)
};

// The key position of a DOM code, or nothing for a code the console did not
// have (or one this table does not know).
[[nodiscard]] std::optional<KeyPosition> KeyPositionOfDomCode(std::string_view code);

// The key the console reports for the press, or nothing.
[[nodiscard]] std::optional<Key> KeyFromDom(const DomKeyPress& press);

// The key that types `text` (UTF-8), when it is one printable character of
// code page 437; otherwise nothing.
[[nodiscard]] std::optional<Key> KeyOfCharacter(std::string_view text);

}  // namespace velm
