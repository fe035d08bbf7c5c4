// The DOM codes as key positions, and a browser key press as the key the
// console reports.
#include "platform/web/dom_keys.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "console/text/code_page.h"

namespace velm {

namespace {

using P = KeyPosition;

// The DOM codes of the keys that are not letters, digits or F1-F12.
constexpr std::array<std::pair<std::string_view, KeyPosition>, 45> kNamedCodes{{
    {"Enter", P::kEnter},
    {"Escape", P::kEscape},
    {"Backspace", P::kBackspace},
    {"Tab", P::kTab},
    {"Space", P::kSpace},
    {"Minus", P::kMinus},
    {"Equal", P::kEquals},
    {"BracketLeft", P::kLeftBracket},
    {"BracketRight", P::kRightBracket},
    {"Backslash", P::kBackslash},
    {"Semicolon", P::kSemicolon},
    {"Quote", P::kApostrophe},
    {"Backquote", P::kGrave},
    {"Comma", P::kComma},
    {"Period", P::kPeriod},
    {"Slash", P::kSlash},
    {"CapsLock", P::kCapsLock},
    {"Insert", P::kInsert},
    {"Home", P::kHome},
    {"PageUp", P::kPageUp},
    {"Delete", P::kDelete},
    {"End", P::kEnd},
    {"PageDown", P::kPageDown},
    {"ArrowRight", P::kRight},
    {"ArrowLeft", P::kLeft},
    {"ArrowDown", P::kDown},
    {"ArrowUp", P::kUp},
    {"NumLock", P::kNumLock},
    {"NumpadDivide", P::kKeypadDivide},
    {"NumpadMultiply", P::kKeypadMultiply},
    {"NumpadSubtract", P::kKeypadMinus},
    {"NumpadAdd", P::kKeypadPlus},
    {"NumpadEnter", P::kKeypadEnter},
    {"Numpad1", P::kKeypad1},
    {"Numpad2", static_cast<P>(static_cast<int>(P::kKeypad1) + 1)},
    {"Numpad3", static_cast<P>(static_cast<int>(P::kKeypad1) + 2)},
    {"Numpad4", static_cast<P>(static_cast<int>(P::kKeypad1) + 3)},
    {"Numpad5", static_cast<P>(static_cast<int>(P::kKeypad1) + 4)},
    {"Numpad6", static_cast<P>(static_cast<int>(P::kKeypad1) + 5)},
    {"Numpad7", static_cast<P>(static_cast<int>(P::kKeypad1) + 6)},
    {"Numpad8", static_cast<P>(static_cast<int>(P::kKeypad1) + 7)},
    {"Numpad9", static_cast<P>(static_cast<int>(P::kKeypad1) + 8)},
    {"Numpad0", P::kKeypad0},
    {"NumpadDecimal", P::kKeypadPeriod},
    {"IntlBackslash", P::kNonUsBackslash},
}};

KeyPosition Offset(KeyPosition first, int by) {
  return static_cast<KeyPosition>(static_cast<int>(first) + by);
}

// The places of the keys that type characters: the letters, the digits'
// row, the blank and the punctuation of the main block.
bool TypesCharacters(KeyPosition position) {
  const int p = static_cast<int>(position);
  return (p >= static_cast<int>(P::kA) && p <= static_cast<int>(P::k0)) ||
         (p >= static_cast<int>(P::kSpace) && p <= static_cast<int>(P::kSlash)) ||
         position == P::kNonUsBackslash;
}

bool IsKeypad(KeyPosition position) {
  return static_cast<int>(position) >= static_cast<int>(P::kKeypad1) &&
         static_cast<int>(position) <= static_cast<int>(P::kKeypadPeriod);
}

// Whether `text` is one UTF-8 character, not a key's name.
bool IsOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const Utf8Step step =
      DecodeUtf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return step.code_point.has_value() && step.length == text.size();
}

}  // namespace

std::optional<KeyPosition> KeyPositionOfDomCode(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return Offset(P::kA, code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? P::k0 : Offset(P::k1, code[5] - '1');
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return Offset(P::kF1, n - 1);
    return std::nullopt;
  }
  for (const auto& [name, position] : kNamedCodes) {
    if (name == code) return position;
  }
  return std::nullopt;
}

std::optional<Key> KeyOfCharacter(std::string_view text) {
  if (!IsOneCharacter(text)) return std::nullopt;
  const std::string byte = Utf8ToCp437(text);
  const auto c = static_cast<std::uint8_t>(byte[0]);
  if (c < 32 || c == 127) return std::nullopt;
  if (c == '?' && text != "?") return std::nullopt;  // not in code page 437
  return Key::Char(c);
}

std::optional<Key> KeyFromDom(const DomKeyPress& press) {
  const std::optional<KeyPosition> position = KeyPositionOfDomCode(press.code);
  if (!press.alt && IsOneCharacter(press.key)) return KeyOfCharacter(press.key);
  if (!position) return std::nullopt;
  // A name ("Dead", "Process", "Unidentified") on a typing key: it has
  // typed nothing yet.
  if (!press.alt && TypesCharacters(*position)) return std::nullopt;
  KeyModifiers modifiers;
  modifiers.shift = press.shift;
  modifiers.alt = press.alt;
  if (IsKeypad(*position) && !press.alt) {
    // A keypad key that types no digit moves the cursor (Num Lock off, or
    // Shift with it on): the key its name says, Shift or not.
    modifiers.shift = false;
  }
  return TranslateKey(*position, modifiers);
}

}  // namespace velm
