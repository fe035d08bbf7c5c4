// Keys by what they are, from the keysym the keyboard's layout gives them
// (X11's and xkbcommon's numbering, which is one), not by where they sit.
//
// A key that gives a character gives that character, as the layout has it
// with the Shift level and the locks applied (German Shift+. is ':', French
// Shift+à is '0'), in code page 437; with Ctrl or Alt, a letter or digit
// gives what Ctrl or Alt gave with it on the console, found by the letter or
// digit it is. Enter, Escape, the function, cursor and keypad keys are known
// by their keysyms, so that a keymap of its own (a virtual keyboard's,
// which puts any key at any code) still gives them.
#pragma once

#include <cstdint>
#include <optional>

#include "console/input/key_translation.h"

namespace velm {

// The key the console reports for a press whose keysym (with the level
// chosen) is `keysym`, with `modifiers` held; nothing for a modifier key,
// a character code page 437 lacks, or a combination the console did not
// report.
[[nodiscard]] std::optional<Key> KeyFromKeysym(std::uint32_t keysym, KeyModifiers modifiers);

}  // namespace velm
