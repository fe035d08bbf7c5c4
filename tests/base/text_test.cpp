// LeadingNumber, NumberText and the text slices.
#include "base/text.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(Text, LeadingNumberStopsAtTheFirstCharacterThatCannotContinue) {
  struct Case {
    const char* text;
    float value;
  };
  for (const Case c : {Case{"07:30:00", 7}, {"24:00:00", 24}, {"00", 0}, {"59", 59},
                       {"  12abc", 12}, {"", 0}, {":", 0}, {"-3.5x", -3.5f}, {"1.2.3", 1.2f},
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
