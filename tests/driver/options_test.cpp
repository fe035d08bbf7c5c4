// Reading the options from the command tail.
#include "driver/options.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(Options, TableOfTails) {
  struct Case {
    const char* tail;
    bool alarm;
    const char* alarm_text;
    bool quit;
    bool quiet;
  };
  const Case cases[] = {
      {"", false, "", false, false},
      {"     ", false, "", false, false},
      {"QUIET", false, "QUIET", false, true},  // no colon: no alarm, though alarm_text is set
      {"quit quiet 07:30", true, "QUIT ", true, true},
      {"07:30 QUIT QUIET", true, "07:30", true, true},
      {"quit 07:30", true, "QUIT ", true, false},  // has a colon: alarm on, text "QUIT "
      {"  07:30", true, "07:30", false, false},    // leading blanks removed first
      {"7:30", true, "7:30", false, false},
      {"07:3", true, "07:3", false, false},
      {":::::::", true, ":::::", false, false},
      {"QuIeT", false, "QUIET", false, true},
      {"QUIETQUIT", false, "QUIET", true, true},
      {"\t07:30", true, "\t07:3", false, false},  // only blanks are skipped
  };
  for (const Case& c : cases) {
    const Options o = ReadOptions(c.tail);
    EXPECT_EQ(o.alarm_set, c.alarm) << '"' << c.tail << '"';
    EXPECT_EQ(o.alarm_text, c.alarm_text) << '"' << c.tail << '"';
    EXPECT_EQ(o.quit_on_alarm, c.quit) << '"' << c.tail << '"';
    EXPECT_EQ(o.quiet_mode, c.quiet) << '"' << c.tail << '"';
  }
}

TEST(Options, LongAndBinaryTailsAreTakenAsTheyAre) {
  std::string tail(10000, 'x');
  tail += ":";
  tail += std::string("\x01\xff\x7f", 3);
  const Options o = ReadOptions(tail);
  EXPECT_TRUE(o.alarm_set);
  EXPECT_EQ(o.alarm_text, "XXXXX");
  EXPECT_EQ(o.command_text.size(), tail.size());
}

TEST(Options, OnlyTheWholeLineAsksForHelpTheVersionOrTheQuestion) {
  const struct {
    const char* line;
    InfoRequest request;
  } cases[] = {
      {"--help", InfoRequest::kHelp},
      {"--version", InfoRequest::kVersion},
      {"", InfoRequest::kNone},
      {"--HELP", InfoRequest::kNone},        // a clock without alarm, as before
      {"--help 07:30", InfoRequest::kNone},  // an alarm tail: its text is "--HEL"
      {"07:30 --version", InfoRequest::kNone},
      {" --help", InfoRequest::kNone},
      {"--help ", InfoRequest::kNone},
      {"-h", InfoRequest::kNone},
      {"--versions", InfoRequest::kNone},
      {"--ask", InfoRequest::kAsk},
      {"--ask 07:30", InfoRequest::kNone},
      {"--ASK", InfoRequest::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(InfoRequestOf(c.line), c.request) << '"' << c.line << '"';
}

}  // namespace
}  // namespace velm
