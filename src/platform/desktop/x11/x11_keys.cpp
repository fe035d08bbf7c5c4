// X's own translation of a key press (XLookupString), then the keysym's.
#include "platform/desktop/x11/x11_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/desktop/window/keysym_keys.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace velm {

std::optional<Key> KeyFromX11(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != KeyPress)
    return std::nullopt;
  XKeyEvent press = message.msg.x11.event.xkey;
  KeySym keysym = NoSymbol;
  char text[8];
  XLookupString(&press, text, sizeof text, &keysym, nullptr);
  if (keysym == NoSymbol) return std::nullopt;
  KeyModifiers modifiers;
  modifiers.shift = (press.state & ShiftMask) != 0;
  modifiers.ctrl = (press.state & ControlMask) != 0;
  modifiers.alt = (press.state & Mod1Mask) != 0;
  modifiers.caps_lock = (press.state & LockMask) != 0;
  modifiers.num_lock = (press.state & Mod2Mask) != 0;  // where every layout puts it
  return KeyFromKeysym(static_cast<std::uint32_t>(keysym), modifiers);
#else
  (void)message;
  return std::nullopt;
#endif
}

}  // namespace velm
