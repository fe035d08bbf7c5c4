// LeadingNumber, NumberText, the command tail's upper-casing and the text
// slices.
#include "base/text.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(Text, LeadingNumberStopsAtTheFirstCharacterThatCannotContinue) {
  struct Case {
    const char* text;
    float value;
  };
  for (const Case c : {Case{"07:30:00", 7},
                       {"24:00:00", 24},
                       {"00", 0},
                       {"59", 59},
                       {"  12abc", 12},
                       {"", 0},
                       {":", 0},
                       {"-3.5x", -3.5f},
                       {"1.2.3", 1.2f},
                       {"+4", 4}}) {
    EXPECT_FLOAT_EQ(LeadingNumber(c.text), c.value) << c.text;
  }
}

TEST(Text, NumberTextHasALeadingBlankOrMinus) {
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(12), " 12");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(360), " 360");
}

// a-z become A-Z and every other byte stays: the range's ends and the
// characters beside them ('`' before a, '{' after z, '@' before A, '[' after
// Z), the capitals, and bytes above 127, among them the letters' codes plus
// 128 ('a' + 128 is 0xE1, 'z' + 128 is 0xFA) and those a Latin-1 upper-casing
// would change (0xE0 to 0xFE).
TEST(Text, UpperCasingTurnsAToZAndKeepsEveryOtherByte) {
  struct Case {
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"a", "A"},
      {"z", "Z"},
      {"y", "Y"},
      {"`", "`"},
      {"{", "{"},
      {"@", "@"},
      {"[", "["},
      {"`az{", "`AZ{"},
      {"@AZ[", "@AZ["},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"\xe1\xfa\xe0\xfb\xe9\xfe\xff\x80\x81", "\xe1\xfa\xe0\xfb\xe9\xfe\xff\x80\x81"},
      {"z\xfa"
       "Z\xda"
       "a\xe1",
       "Z\xfa"
       "Z\xda"
       "A\xe1"},                 // a letter and its code plus 128
      {"  quiet z", "QUIET Z"},  // leading blanks go, the others stay
      {" \tz", "\tZ"},           // only blanks lead
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCasedWithoutLeadingBlanks(c.text), c.upper) << '"' << c.text << '"';
  }
}

TEST(Text, Slices) {
  EXPECT_EQ(FirstChars("07:30 QUIT", 5), "07:30");
  EXPECT_EQ(FirstChars("7:3", 5), "7:3");
  EXPECT_EQ(LastChars("12:34:56", 2), "56");
  EXPECT_EQ(LastChars("5", 2), "5");
  EXPECT_EQ(MidChars("12:34:56", 4, 2), "34");
  EXPECT_EQ(MidChars("12:34:56", 7, 5), "56");
  EXPECT_EQ(MidChars("12", 9, 2), "");
}

}  // namespace
}  // namespace velm
