// Key presses in the Wayland window as the console's key presses.
#pragma once

#include <cstdint>
#include <optional>

#include "console/input/key_translation.h"

namespace velm {

// The key that a press of the key with Linux input code `code` (what a
// Wayland compositor reports) gives with `modifiers`, or nothing (a
// modifier or lock key alone, or a key the console did not have).
[[nodiscard]] std::optional<Key> KeyFromWayland(std::uint32_t code, KeyModifiers modifiers);

}  // namespace velm
