// SDL scancodes are USB HID usage codes: the translation table's positions
// are used as they come, checked here against SDL's names.
#include "platform/desktop/x11/sdl_keys.h"

#include <SDL.h>

#include "console/input/key_translation.h"

namespace velm {

namespace {

constexpr bool Same(SDL_Scancode sdl, KeyPosition position) {
  return static_cast<int>(sdl) == static_cast<int>(position);
}
static_assert(Same(SDL_SCANCODE_A, KeyPosition::kA) && Same(SDL_SCANCODE_Z, KeyPosition::kZ));
static_assert(Same(SDL_SCANCODE_1, KeyPosition::k1) && Same(SDL_SCANCODE_0, KeyPosition::k0));
static_assert(Same(SDL_SCANCODE_RETURN, KeyPosition::kEnter) &&
              Same(SDL_SCANCODE_ESCAPE, KeyPosition::kEscape) &&
              Same(SDL_SCANCODE_BACKSPACE, KeyPosition::kBackspace) &&
              Same(SDL_SCANCODE_TAB, KeyPosition::kTab) &&
              Same(SDL_SCANCODE_SPACE, KeyPosition::kSpace));
static_assert(Same(SDL_SCANCODE_MINUS, KeyPosition::kMinus) &&
              Same(SDL_SCANCODE_EQUALS, KeyPosition::kEquals) &&
              Same(SDL_SCANCODE_LEFTBRACKET, KeyPosition::kLeftBracket) &&
              Same(SDL_SCANCODE_RIGHTBRACKET, KeyPosition::kRightBracket) &&
              Same(SDL_SCANCODE_BACKSLASH, KeyPosition::kBackslash) &&
              Same(SDL_SCANCODE_SEMICOLON, KeyPosition::kSemicolon) &&
              Same(SDL_SCANCODE_APOSTROPHE, KeyPosition::kApostrophe) &&
              Same(SDL_SCANCODE_GRAVE, KeyPosition::kGrave) &&
              Same(SDL_SCANCODE_COMMA, KeyPosition::kComma) &&
              Same(SDL_SCANCODE_PERIOD, KeyPosition::kPeriod) &&
              Same(SDL_SCANCODE_SLASH, KeyPosition::kSlash) &&
              Same(SDL_SCANCODE_NONUSBACKSLASH, KeyPosition::kNonUsBackslash));
static_assert(Same(SDL_SCANCODE_CAPSLOCK, KeyPosition::kCapsLock) &&
              Same(SDL_SCANCODE_F1, KeyPosition::kF1) &&
              Same(SDL_SCANCODE_F10, KeyPosition::kF10) &&
              Same(SDL_SCANCODE_F11, KeyPosition::kF11) &&
              Same(SDL_SCANCODE_F12, KeyPosition::kF12));
static_assert(Same(SDL_SCANCODE_INSERT, KeyPosition::kInsert) &&
              Same(SDL_SCANCODE_HOME, KeyPosition::kHome) &&
              Same(SDL_SCANCODE_PAGEUP, KeyPosition::kPageUp) &&
              Same(SDL_SCANCODE_DELETE, KeyPosition::kDelete) &&
              Same(SDL_SCANCODE_END, KeyPosition::kEnd) &&
              Same(SDL_SCANCODE_PAGEDOWN, KeyPosition::kPageDown) &&
              Same(SDL_SCANCODE_RIGHT, KeyPosition::kRight) &&
              Same(SDL_SCANCODE_LEFT, KeyPosition::kLeft) &&
              Same(SDL_SCANCODE_DOWN, KeyPosition::kDown) &&
              Same(SDL_SCANCODE_UP, KeyPosition::kUp));
static_assert(Same(SDL_SCANCODE_NUMLOCKCLEAR, KeyPosition::kNumLock) &&
              Same(SDL_SCANCODE_KP_DIVIDE, KeyPosition::kKeypadDivide) &&
              Same(SDL_SCANCODE_KP_MULTIPLY, KeyPosition::kKeypadMultiply) &&
              Same(SDL_SCANCODE_KP_MINUS, KeyPosition::kKeypadMinus) &&
              Same(SDL_SCANCODE_KP_PLUS, KeyPosition::kKeypadPlus) &&
              Same(SDL_SCANCODE_KP_ENTER, KeyPosition::kKeypadEnter) &&
              Same(SDL_SCANCODE_KP_1, KeyPosition::kKeypad1) &&
              Same(SDL_SCANCODE_KP_0, KeyPosition::kKeypad0) &&
              Same(SDL_SCANCODE_KP_PERIOD, KeyPosition::kKeypadPeriod) &&
              Same(SDL_SCANCODE_LCTRL, KeyPosition::kLeftCtrl));

}  // namespace

std::optional<Key> KeyFromSdl(const SDL_Keysym& keysym) {
  KeyModifiers modifiers;
  modifiers.shift = (keysym.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  modifiers.alt = (keysym.mod & KMOD_ALT) != 0;
  modifiers.caps_lock = (keysym.mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (keysym.mod & KMOD_NUM) != 0;
  return TranslateKey(static_cast<KeyPosition>(keysym.scancode), modifiers);
}

}  // namespace velm
