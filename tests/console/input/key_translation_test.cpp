// Key presses on the real keyboard as the console reports them: characters
// with Shift, Caps Lock and Ctrl, the extended keys' PC scan codes, and the
// keys that give nothing.
#include "console/input/key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace velm {
namespace {

using P = KeyPosition;

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kCaps{.caps_lock = true};
constexpr KeyModifiers kShiftCaps{.shift = true, .caps_lock = true};
constexpr KeyModifiers kNum{.num_lock = true};
constexpr KeyModifiers kShiftNum{.shift = true, .num_lock = true};
constexpr KeyModifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr KeyModifiers kAltCtrl{.ctrl = true, .alt = true};

P Letter(char c) { return static_cast<P>(static_cast<int>(P::kA) + (c - 'a')); }
P Digit(char c) { return c == '0' ? P::k0 : static_cast<P>(static_cast<int>(P::k1) + (c - '1')); }
P Function(int n) {
  if (n == 11) return P::kF11;
  if (n == 12) return P::kF12;
  return static_cast<P>(static_cast<int>(P::kF1) + n - 1);
}
P Keypad(char c) {
  if (c == '0') return P::kKeypad0;
  if (c == '.') return P::kKeypadPeriod;
  return static_cast<P>(static_cast<int>(P::kKeypad1) + (c - '1'));
}

std::string Describe(const std::optional<Key>& k) {
  if (!k) return "nothing";
  if (k->character != 0) return "char " + std::to_string(k->character);
  return "scan " + std::to_string(k->scan);
}

struct Case {
  P key;
  KeyModifiers mods;
  std::optional<Key> expected;
  const char* what;
};

void Check(const Case& c) {
  EXPECT_EQ(Describe(TranslateKey(c.key, c.mods)), Describe(c.expected)) << c.what;
}

TEST(KeyTranslation, CharactersFollowShiftCapsLockAndCtrl) {
  const Case cases[] = {
      {Letter('a'), kNone, Key::Char('a'), "a"},
      {Letter('z'), kShift, Key::Char('Z'), "Shift+z"},
      {Letter('q'), kCaps, Key::Char('Q'), "Caps Lock q"},
      {Letter('q'), kShiftCaps, Key::Char('q'), "Shift with Caps Lock gives lower case"},
      {Letter('a'), kCtrl, Key::Char(1), "Ctrl+A"},
      {Letter('z'), kCtrlShift, Key::Char(26), "Ctrl+Shift+Z"},
      {Letter('m'), kCtrl, Key::Char(13), "Ctrl+M"},
      {Digit('1'), kNone, Key::Char('1'), "1"},
      {Digit('0'), kNone, Key::Char('0'), "0"},
      {Digit('2'), kShift, Key::Char('@'), "Shift+2"},
      {Digit('0'), kShift, Key::Char(')'), "Shift+0"},
      {Digit('9'), kCaps, Key::Char('9'), "Caps Lock leaves digits"},
      {Digit('6'), kCtrl, Key::Char(30), "Ctrl+6 is Ctrl+^"},
      {Digit('2'), kCtrl, Key::Extended(3), "Ctrl+2 is the NUL key"},
      {Digit('1'), kCtrl, std::nullopt, "Ctrl+1 gives nothing"},
      {P::kMinus, kShift, Key::Char('_'), "Shift+-"},
      {P::kEquals, kShift, Key::Char('+'), "Shift+="},
      {P::kSemicolon, kShift, Key::Char(':'), "Shift+;"},
      {P::kApostrophe, kShift, Key::Char('"'), "Shift+'"},
      {P::kGrave, kShift, Key::Char('~'), "Shift+`"},
      {P::kSlash, kNone, Key::Char('/'), "/"},
      {P::kComma, kShift, Key::Char('<'), "Shift+,"},
      {P::kBackslash, kShift, Key::Char('|'), "Shift+\\"},
      {P::kLeftBracket, kCtrl, Key::Char(27), "Ctrl+["},
      {P::kSpace, kShift, Key::Char(' '), "Shift+Space"},
      {P::kEnter, kNone, Key::Char(13), "Enter"},
      {P::kKeypadEnter, kNone, Key::Char(13), "keypad Enter"},
      {P::kEnter, kCtrl, Key::Char(10), "Ctrl+Enter"},
      {P::kEscape, kNone, Key::Char(27), "Esc"},
      {P::kBackspace, kNone, Key::Char(8), "Backspace"},
      {P::kBackspace, kCtrl, Key::Char(127), "Ctrl+Backspace"},
      {P::kTab, kNone, Key::Char(9), "Tab"},
      {P::kTab, kShift, Key::Extended(15), "Shift+Tab"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(KeyTranslation, FunctionAndCursorKeysAreExtendedWithTheirScanCodes) {
  const Case cases[] = {
      {Function(1), kNone, Key::Extended(59), "F1"},
      {Function(10), kNone, Key::Extended(68), "F10"},
      {Function(11), kNone, Key::Extended(133), "F11"},
      {Function(12), kNone, Key::Extended(134), "F12"},
      {Function(1), kShift, Key::Extended(84), "Shift+F1"},
      {Function(10), kCtrl, Key::Extended(103), "Ctrl+F10"},
      {Function(5), kAlt, Key::Extended(108), "Alt+F5"},
      {Function(12), kAlt, Key::Extended(140), "Alt+F12"},
      {P::kUp, kNone, Key::Extended(scan::kUp), "Up"},
      {P::kDown, kNone, Key::Extended(scan::kDown), "Down"},
      {P::kLeft, kNone, Key::Extended(scan::kLeft), "Left"},
      {P::kRight, kNone, Key::Extended(scan::kRight), "Right"},
      {P::kHome, kNone, Key::Extended(scan::kHome), "Home"},
      {P::kEnd, kNone, Key::Extended(scan::kEnd), "End"},
      {P::kPageUp, kNone, Key::Extended(scan::kPageUp), "PgUp"},
      {P::kPageDown, kNone, Key::Extended(scan::kPageDown), "PgDn"},
      {P::kInsert, kNone, Key::Extended(scan::kInsert), "Ins"},
      {P::kDelete, kNone, Key::Extended(scan::kDelete), "Del"},
      {P::kLeft, kShift, Key::Extended(scan::kLeft), "Shift+Left is Left"},
      {P::kLeft, kCtrl, Key::Extended(115), "Ctrl+Left"},
      {P::kPageUp, kCtrl, Key::Extended(132), "Ctrl+PgUp"},
      {P::kHome, kAlt, Key::Extended(151), "Alt+Home"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(KeyTranslation, AltWithALetterOrDigitGivesThatKeysScanCode) {
  // The letters by PC scan code: the rows QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
  const std::pair<char, int> letters[] = {{'q', 16}, {'p', 25}, {'a', 30}, {'l', 38}, {'z', 44},
                                          {'m', 50}, {'e', 18}, {'x', 45}, {'b', 48}, {'h', 35}};
  for (const auto& [letter, scan_code] : letters) {
    Check(
        {Letter(letter), kAlt, Key::Extended(static_cast<std::uint8_t>(scan_code)), "Alt+letter"});
    Check({Letter(letter), kAltCtrl, Key::Extended(static_cast<std::uint8_t>(scan_code)),
           "Alt wins over Ctrl"});
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::optional<Key> k = TranslateKey(Letter(c), kAlt);
    ASSERT_TRUE(k && k->character == 0) << c;
    for (char d = 'a'; d < c; ++d) EXPECT_NE(TranslateKey(Letter(d), kAlt), k) << d << " and " << c;
  }
  // Alt+1 ... Alt+9, Alt+0, Alt+-, Alt+= as the keyboard BIOS reported them.
  Check({Digit('1'), kAlt, Key::Extended(120), "Alt+1"});
  Check({Digit('9'), kAlt, Key::Extended(128), "Alt+9"});
  Check({Digit('0'), kAlt, Key::Extended(129), "Alt+0"});
  Check({P::kMinus, kAlt, Key::Extended(130), "Alt+-"});
  Check({P::kEquals, kAlt, Key::Extended(131), "Alt+="});
  Check({P::kEnter, kAlt, Key::Extended(28), "Alt+Enter"});
}

TEST(KeyTranslation, TheKeypadFollowsNumLock) {
  const Case cases[] = {
      {Keypad('7'), kNum, Key::Char('7'), "Num Lock 7"},
      {Keypad('0'), kNum, Key::Char('0'), "Num Lock 0"},
      {Keypad('.'), kNum, Key::Char('.'), "Num Lock ."},
      {Keypad('7'), kNone, Key::Extended(scan::kHome), "7 is Home"},
      {Keypad('8'), kNone, Key::Extended(scan::kUp), "8 is Up"},
      {Keypad('3'), kNone, Key::Extended(scan::kPageDown), "3 is PgDn"},
      {Keypad('0'), kNone, Key::Extended(scan::kInsert), "0 is Ins"},
      {Keypad('.'), kNone, Key::Extended(scan::kDelete), ". is Del"},
      {Keypad('5'), kNone, std::nullopt, "5 without Num Lock is nothing"},
      {Keypad('4'), kShift, Key::Char('4'), "Shift turns Num Lock on"},
      {Keypad('4'), kShiftNum, Key::Extended(scan::kLeft), "and off"},
      {Keypad('6'), kCtrl, Key::Extended(116), "Ctrl+keypad 6 is Ctrl+Right"},
      {Keypad('6'), kAlt, std::nullopt, "Alt+keypad composed codes"},
      {P::kKeypadPlus, kNone, Key::Char('+'), "keypad +"},
      {P::kKeypadMultiply, kNum, Key::Char('*'), "keypad *"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(KeyTranslation, ModifierAndLockKeysAloneGiveNothing) {
  for (int p = static_cast<int>(P::kLeftCtrl); p <= static_cast<int>(P::kLeftCtrl) + 7; ++p) {
    for (KeyModifiers m : {kNone, kShift, kCtrl, kAlt}) {
      EXPECT_FALSE(TranslateKey(static_cast<P>(p), m).has_value()) << p;
    }
  }
  for (P p : {P::kCapsLock, P::kNumLock, static_cast<P>(70) /* Print Screen */,
              static_cast<P>(71) /* Scroll Lock */, static_cast<P>(72) /* Pause */,
              static_cast<P>(0), static_cast<P>(104) /* F13 */, static_cast<P>(300)}) {
    EXPECT_FALSE(TranslateKey(p, kNone).has_value()) << static_cast<int>(p);
  }
}

}  // namespace
}  // namespace velm
