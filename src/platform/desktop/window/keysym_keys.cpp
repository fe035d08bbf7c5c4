// The keysyms of the keys the console had that are not characters, and the
// characters a layout gives, turned into the console's keys.
#include "platform/desktop/window/keysym_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "console/text/code_page.h"

namespace velm {

namespace {

using P = KeyPosition;

// Keys that are what they are on every layout.
constexpr std::pair<std::uint32_t, KeyPosition> kNamedKeys[] = {
    {XKB_KEY_Return, P::kEnter},
    {XKB_KEY_Escape, P::kEscape},
    {XKB_KEY_BackSpace, P::kBackspace},
    {XKB_KEY_Tab, P::kTab},
    {XKB_KEY_ISO_Left_Tab, P::kTab},  // Shift+Tab as X and xkbcommon name it
    {XKB_KEY_space, P::kSpace},
    {XKB_KEY_F11, P::kF11},
    {XKB_KEY_F12, P::kF12},
    {XKB_KEY_Insert, P::kInsert},
    {XKB_KEY_Home, P::kHome},
    {XKB_KEY_Prior, P::kPageUp},
    {XKB_KEY_Delete, P::kDelete},
    {XKB_KEY_End, P::kEnd},
    {XKB_KEY_Next, P::kPageDown},
    {XKB_KEY_Right, P::kRight},
    {XKB_KEY_Left, P::kLeft},
    {XKB_KEY_Down, P::kDown},
    {XKB_KEY_Up, P::kUp},
    {XKB_KEY_KP_Divide, P::kKeypadDivide},
    {XKB_KEY_KP_Multiply, P::kKeypadMultiply},
    {XKB_KEY_KP_Subtract, P::kKeypadMinus},
    {XKB_KEY_KP_Add, P::kKeypadPlus},
    {XKB_KEY_KP_Enter, P::kKeypadEnter},
};

// The keypad's keys without Num Lock, from 1 to 9, then 0 and the point.
constexpr std::uint32_t kKeypadCursor[] = {XKB_KEY_KP_End,    XKB_KEY_KP_Down,  XKB_KEY_KP_Next,
                                           XKB_KEY_KP_Left,   XKB_KEY_KP_Begin, XKB_KEY_KP_Right,
                                           XKB_KEY_KP_Home,   XKB_KEY_KP_Up,    XKB_KEY_KP_Prior,
                                           XKB_KEY_KP_Insert, XKB_KEY_KP_Delete};
// ... and with it.
constexpr std::uint32_t kKeypadDigits[] = {
    XKB_KEY_KP_1, XKB_KEY_KP_2, XKB_KEY_KP_3, XKB_KEY_KP_4, XKB_KEY_KP_5,      XKB_KEY_KP_6,
    XKB_KEY_KP_7, XKB_KEY_KP_8, XKB_KEY_KP_9, XKB_KEY_KP_0, XKB_KEY_KP_Decimal};

// Where the console's keyboard had each punctuation character, plain and
// shifted: with Ctrl or Alt it gave what that key gave.
constexpr std::pair<char, KeyPosition> kPunctuation[] = {
    {'-', P::kMinus},        {'_', P::kMinus},        {'=', P::kEquals},
    {'+', P::kEquals},       {'[', P::kLeftBracket},  {'{', P::kLeftBracket},
    {']', P::kRightBracket}, {'}', P::kRightBracket}, {'\\', P::kBackslash},
    {'|', P::kBackslash},    {';', P::kSemicolon},    {':', P::kSemicolon},
    {'\'', P::kApostrophe},  {'"', P::kApostrophe},   {'`', P::kGrave},
    {'~', P::kGrave},        {',', P::kComma},        {'<', P::kComma},
    {'.', P::kPeriod},       {'>', P::kPeriod},       {'/', P::kSlash},
    {'?', P::kSlash},
};

int IndexIn(std::uint32_t keysym, const std::uint32_t (&table)[11]) {
  const auto* found = std::find(std::begin(table), std::end(table), keysym);
  return found == std::end(table) ? -1 : static_cast<int>(found - std::begin(table));
}

// What Ctrl or Alt with the character `c` gave: by the letter, digit or
// punctuation it is.
std::optional<Key> WithCtrlOrAlt(char32_t c, KeyModifiers modifiers) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') {
    return TranslateKey(static_cast<P>(static_cast<int>(P::kA) + static_cast<int>(c - 'a')),
                        modifiers);
  }
  if (c >= '1' && c <= '9') {
    return TranslateKey(static_cast<P>(static_cast<int>(P::k1) + static_cast<int>(c - '1')),
                        modifiers);
  }
  if (c == '0') return TranslateKey(P::k0, modifiers);
  for (const auto& [character, position] : kPunctuation) {
    if (c == static_cast<char32_t>(character)) return TranslateKey(position, modifiers);
  }
  return std::nullopt;
}

// The code page 437 byte of a printable character, if it has one.
std::optional<std::uint8_t> Cp437Of(char32_t c) {
  if (c >= 0x20 && c < 0x7f) return static_cast<std::uint8_t>(c);
  for (std::size_t byte = 0x80; byte < kCp437ToUnicode.size(); ++byte) {
    if (kCp437ToUnicode[byte] == c) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Key> KeyFromKeysym(std::uint32_t keysym, KeyModifiers modifiers) {
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F10) {
    return TranslateKey(
        static_cast<P>(static_cast<int>(P::kF1) + static_cast<int>(keysym - XKB_KEY_F1)),
        modifiers);
  }
  for (const auto& [named, position] : kNamedKeys) {
    if (keysym == named) return TranslateKey(position, modifiers);
  }
  // A keypad key is a digit or a cursor key as its keysym says, whatever
  // the locks: Num Lock is taken as it must have been.
  for (const bool digits : {true, false}) {
    const int index = IndexIn(keysym, digits ? kKeypadDigits : kKeypadCursor);
    if (index < 0) continue;
    KeyModifiers as_typed = modifiers;
    as_typed.num_lock = digits != modifiers.shift;
    return TranslateKey(static_cast<P>(static_cast<int>(P::kKeypad1) + index), as_typed);
  }
  const char32_t c = xkb_keysym_to_utf32(keysym);
  if (c < 0x20 || c == 0x7f) return std::nullopt;  // a modifier, or no character
  if (modifiers.ctrl || modifiers.alt) return WithCtrlOrAlt(c, modifiers);
  if (const std::optional<std::uint8_t> byte = Cp437Of(c)) return Key::Char(*byte);
  return std::nullopt;
}

}  // namespace velm
