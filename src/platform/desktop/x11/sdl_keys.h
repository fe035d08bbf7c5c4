// SDL's key events as the console's key presses.
#pragma once

#include <optional>

#include "console/input/keyboard.h"

struct SDL_Keysym;

namespace velm {

// The key that an SDL_KEYDOWN (a first press or a repeat) gives, or nothing
// (a modifier or lock key alone, or a key the console did not have).
[[nodiscard]] std::optional<Key> KeyFromSdl(const SDL_Keysym& keysym);

}  // namespace velm
