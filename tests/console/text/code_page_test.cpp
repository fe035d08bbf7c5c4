// Code page 437: the byte-to-Unicode table and the UTF-8 conversions, with
// the ill-formed UTF-8 that a command line can carry.
#include "console/text/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace velm {
namespace {

using namespace std::string_literals;

TEST(CodePage437, TableHoldsTheDisplayGlyphsAndTheUpperHalf) {
  struct Case {
    int byte;
    char32_t code_point;
  };
  for (const Case& c :
       {Case{0x00, 0x0000}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'},     {0x07, U'•'},
        {0x0A, U'◙'},       {0x0F, U'☼'}, {0x10, U'►'}, {0x13, U'‼'},     {0x14, U'¶'},
        {0x15, U'§'},       {0x1C, U'∟'}, {0x1F, U'▼'}, {0x20, U' '},     {0x41, U'A'},
        {0x7E, U'~'},       {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9B, U'¢'},     {0x9E, U'₧'},
        {0x9F, U'ƒ'},       {0xA9, U'⌐'}, {0xB0, U'░'}, {0xB3, U'│'},     {0xC5, U'┼'},
        {0xCE, U'╬'},       {0xDB, U'█'}, {0xDC, U'▄'}, {0xDD, U'▌'},     {0xDE, U'▐'},
        {0xDF, U'▀'},       {0xE1, U'ß'}, {0xE6, U'µ'}, {0xEE, U'ε'},     {0xF9, U'∙'},
        {0xFA, U'·'},       {0xFC, U'ⁿ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}}) {
    EXPECT_EQ(kCp437ToUnicode[c.byte], c.code_point) << "byte " << c.byte;
  }
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(kCp437ToUnicode[b], static_cast<char32_t>(b));
  const std::set<char32_t> distinct(kCp437ToUnicode.begin(), kCp437ToUnicode.end());
  EXPECT_EQ(distinct.size(), 256u);
}

TEST(CodePage437, EveryByteSurvivesTheRoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp437ToUtf8(all);
  EXPECT_GT(utf8.size(), all.size());
  EXPECT_EQ(Utf8ToCp437(utf8), all);
}

TEST(CodePage437, Utf8ToCp437) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  // Kept as laid out: a split literal ends a hex escape ("\xE2\x98" "A").
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"07:30 quit", "07:30 quit"},
      {"\x01\x1F\x7F\t\r"s, "\x01\x1F\x7F\t\r"s},  // below 0x80 unchanged
      {"a\0b"s, "a\0b"s},
      {"é", "\x82"},
      {"☺♪♫⌂", "\x01\x0D\x0E\x7F"},
      {"░█▄▀", "\xB0\xDB\xDC\xDF"},
      {"αßΣ∞", "\xE0\xE1\xE4\xEC"},
      {"\u00A0", "\xFF"},
      {"A€B", "A?B"},           // not in code page 437
      {"😀", "?"},              // 4 bytes, not in code page 437
      {"\xC0\xAF", "?"},        // overlong '/'
      {"\xE0\x80\xAF", "?"},    // overlong '/', three bytes
      {"\xF0\x80\x80\xAF", "?"},
      {"\xED\xA0\x80", "?"},    // surrogate
      {"\xF4\x90\x80\x80", "?"},  // above U+10FFFF
      {"\x80", "?"},            // stray continuation bytes, one each
      {"\x80\xBF", "??"},
      {"\xFF\xFE", "??"},
      {"\xE2\x98", "?"},        // cut by the end
      {"\xE2\x98" "A", "?A"},   // cut by an ASCII byte, which survives
      {"\xC3" "é", "?\x82"},    // cut by a new lead byte, which survives
      {"é\xC3", "\x82?"},
      {"\xF8\x88\x80\x80\x80", "?????"},  // no such lead byte
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << "input of " << c.utf8.size() << " bytes";
  }
}

TEST(CodePage437, Utf8ToCp437StopsAtTheEndOfItsView) {
  // The smiley's last byte lies just past the view: the sequence is cut.
  const std::string smiley = "x☺";
  EXPECT_EQ(Utf8ToCp437(std::string_view(smiley).substr(0, smiley.size() - 1)), "x?");
}

TEST(CodePage437, Cp437ToUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  for (const Case& c : {Case{"", ""},
                        {"Clock & Alarm", "Clock & Alarm"},
                        {"\x01\x7F", "☺⌂"},
                        {"\x00"s, "\x00"s},
                        {"\x82t\x82", "été"},
                        {"\xC9\xCD\xBB", "╔═╗"},
                        {"\xFF", "\u00A0"}}) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
  }
}

}  // namespace
}  // namespace velm
