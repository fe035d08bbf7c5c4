// The US keyboard layout and the PC scan codes of the console's keyboard.
#include "console/input/key_translation.h"

#include <array>
#include <string_view>

namespace velm {

namespace {

// What a key gives plain, with Shift, with Ctrl and with Alt; Key{} is
// nothing.
struct KeyMeanings {
  KeyPosition position;
  Key plain;
  Key shift;
  Key ctrl;
  Key alt;
};

constexpr Key kNothing{};
constexpr Key C(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }
constexpr Key X(int scan) { return Key{0, static_cast<std::uint8_t>(scan)}; }

using P = KeyPosition;
constexpr std::array kFixedKeys{
    KeyMeanings{P::kEnter, C(13), C(13), C(10), X(28)},
    KeyMeanings{P::kEscape, C(27), C(27), C(27), X(1)},
    KeyMeanings{P::kBackspace, C(8), C(8), C(127), X(14)},
    KeyMeanings{P::kTab, C(9), X(15), X(148), X(165)},
    KeyMeanings{P::kSpace, C(' '), C(' '), C(' '), C(' ')},
    KeyMeanings{P::kMinus, C('-'), C('_'), C(31), X(130)},
    KeyMeanings{P::kEquals, C('='), C('+'), kNothing, X(131)},
    KeyMeanings{P::kLeftBracket, C('['), C('{'), C(27), X(26)},
    KeyMeanings{P::kRightBracket, C(']'), C('}'), C(29), X(27)},
    KeyMeanings{P::kBackslash, C('\\'), C('|'), C(28), X(43)},
    KeyMeanings{P::kNonUsBackslash, C('\\'), C('|'), C(28), X(86)},
    KeyMeanings{P::kSemicolon, C(';'), C(':'), kNothing, X(39)},
    KeyMeanings{P::kApostrophe, C('\''), C('"'), kNothing, X(40)},
    KeyMeanings{P::kGrave, C('`'), C('~'), kNothing, X(41)},
    KeyMeanings{P::kComma, C(','), C('<'), kNothing, X(51)},
    KeyMeanings{P::kPeriod, C('.'), C('>'), kNothing, X(52)},
    KeyMeanings{P::kSlash, C('/'), C('?'), kNothing, X(53)},
    KeyMeanings{P::kF11, X(133), X(135), X(137), X(139)},
    KeyMeanings{P::kF12, X(134), X(136), X(138), X(140)},
    KeyMeanings{P::kInsert, X(82), X(82), X(146), X(162)},
    KeyMeanings{P::kHome, X(71), X(71), X(119), X(151)},
    KeyMeanings{P::kPageUp, X(73), X(73), X(132), X(153)},
    KeyMeanings{P::kDelete, X(83), X(83), X(147), X(163)},
    KeyMeanings{P::kEnd, X(79), X(79), X(117), X(159)},
    KeyMeanings{P::kPageDown, X(81), X(81), X(118), X(161)},
    KeyMeanings{P::kRight, X(77), X(77), X(116), X(157)},
    KeyMeanings{P::kLeft, X(75), X(75), X(115), X(155)},
    KeyMeanings{P::kDown, X(80), X(80), X(145), X(160)},
    KeyMeanings{P::kUp, X(72), X(72), X(141), X(152)},
    KeyMeanings{P::kKeypadDivide, C('/'), C('/'), kNothing, kNothing},
    KeyMeanings{P::kKeypadMultiply, C('*'), C('*'), kNothing, kNothing},
    KeyMeanings{P::kKeypadMinus, C('-'), C('-'), kNothing, kNothing},
    KeyMeanings{P::kKeypadPlus, C('+'), C('+'), kNothing, kNothing},
    KeyMeanings{P::kKeypadEnter, C(13), C(13), C(10), X(166)},
};

// PC scan codes of the letters A-Z, which Alt+letter reports.
constexpr std::array<std::uint8_t, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};

// The digit row from 1 to 0, shifted.
constexpr std::string_view kDigits = "1234567890";
constexpr std::string_view kShiftedDigits = "!@#$%^&*()";

// The keypad from 1 to 9, then 0 and the point: its character with Num
// Lock, and the cursor key it is without (Keypad 5 is none).
struct KeypadKey {
  char character;
  std::optional<KeyPosition> cursor;
};
constexpr std::array<KeypadKey, 11> kKeypad{{
    {'1', P::kEnd},
    {'2', P::kDown},
    {'3', P::kPageDown},
    {'4', P::kLeft},
    {'5', std::nullopt},
    {'6', P::kRight},
    {'7', P::kHome},
    {'8', P::kUp},
    {'9', P::kPageUp},
    {'0', P::kInsert},
    {'.', P::kDelete},
}};

std::optional<Key> Pick(const KeyMeanings& k, KeyModifiers m) {
  const Key key = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
  if (key == kNothing) return std::nullopt;
  return key;
}

std::optional<Key> Letter(int index, KeyModifiers m) {
  if (m.alt) return X(kLetterScan[static_cast<std::size_t>(index)]);
  if (m.ctrl) return C(static_cast<char>(index + 1));
  const bool upper = m.shift != m.caps_lock;
  return C(static_cast<char>((upper ? 'A' : 'a') + index));
}

std::optional<Key> Digit(int index, KeyModifiers m) {
  // index 0-9 for the keys 1-9 and 0; Alt+1 ... Alt+0 are 120-129.
  if (m.alt) return X(120 + index);
  if (m.ctrl) {
    if (kDigits[static_cast<std::size_t>(index)] == '2') return X(3);   // Ctrl+@, the NUL key
    if (kDigits[static_cast<std::size_t>(index)] == '6') return C(30);  // Ctrl+^
    return std::nullopt;
  }
  return C((m.shift ? kShiftedDigits : kDigits)[static_cast<std::size_t>(index)]);
}

std::optional<Key> FunctionKey(int index, KeyModifiers m) {
  // F1-F10: 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113.
  const int base = m.alt ? 104 : m.ctrl ? 94 : m.shift ? 84 : 59;
  return X(base + index);
}

std::optional<Key> Fixed(KeyPosition position, KeyModifiers m) {
  for (const KeyMeanings& k : kFixedKeys) {
    if (k.position == position) return Pick(k, m);
  }
  return std::nullopt;
}

std::optional<Key> Keypad(int index, KeyModifiers m) {
  const KeypadKey& k = kKeypad[static_cast<std::size_t>(index)];
  const bool digits = m.num_lock != m.shift;
  if (digits && !m.ctrl && !m.alt) return C(k.character);
  if (!k.cursor || m.alt) return std::nullopt;  // Alt+keypad composed character codes
  KeyModifiers cursor = m;
  cursor.shift = false;
  return Fixed(*k.cursor, cursor);
}

}  // namespace

std::optional<Key> TranslateKey(KeyPosition position, KeyModifiers modifiers) {
  const int p = static_cast<int>(position);
  if (p >= static_cast<int>(P::kA) && p <= static_cast<int>(P::kZ)) {
    return Letter(p - static_cast<int>(P::kA), modifiers);
  }
  if (p >= static_cast<int>(P::k1) && p <= static_cast<int>(P::k0)) {
    return Digit(p - static_cast<int>(P::k1), modifiers);
  }
  if (p >= static_cast<int>(P::kF1) && p <= static_cast<int>(P::kF10)) {
    return FunctionKey(p - static_cast<int>(P::kF1), modifiers);
  }
  if (p >= static_cast<int>(P::kKeypad1) && p <= static_cast<int>(P::kKeypadPeriod)) {
    return Keypad(p - static_cast<int>(P::kKeypad1), modifiers);
  }
  return Fixed(position, modifiers);
}

}  // namespace velm
