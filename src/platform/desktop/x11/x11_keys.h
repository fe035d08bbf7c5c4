// Key presses on X11, read from the X events SDL passes on (SDL's own key
// events name a key by where it sits on a US keyboard, and its keycode
// ignores the Shift level), so that the layout's characters arrive.
#pragma once

#include <optional>

#include "console/input/keyboard.h"

struct SDL_SysWMmsg;

namespace velm {

// For an X KeyPress that SDL passed on as a window-manager event: the key
// the console reports, from the keysym the layout gives it (with the Shift
// level, the group and the locks applied; keysym_keys.h). Nothing for any
// other event, or a press that gives no key.
[[nodiscard]] std::optional<Key> KeyFromX11(const SDL_SysWMmsg& message);

}  // namespace velm
