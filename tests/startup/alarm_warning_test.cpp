// The line said before the clock starts about an alarm that can never
// sound, or that is compared on fewer characters than were given.
#include "startup/alarm_warning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace velm {
namespace {

TEST(AlarmWarning, TableOfTails) {
  struct Case {
    const char* tail;
    const char* says;  // text the line holds; "" for no line at all
  };
  const Case cases[] = {
      // Read as written: nothing to say.
      {"", ""},
      {"quiet", ""},  // no colon, no alarm
      {"07:30", ""},
      {"07:30 quit quiet", ""},
      {"07:3", ""},  // 07:30 to 07:39
      {"07:", ""},   // the whole hour
      {"23:59", ""},
      {"24:00", ""},  // the day's last half second reads 24:00:00
      // Never matched.
      {"25:99", "can never sound: no time of day hh:mm:ss begins with it (hours run from 00 to 23"},
      {"12:60", "\"12:60\" can never sound"},
      {"::", "\"::\" can never sound"},
      {"7:30", "(hours have two digits, as in \"07:30\")"},
      {"7:30pm", "(hours have two digits, as in \"07:30\")"},
      {"--alarm 07:30",
       "\"--ALA\" can never sound: no time of day hh:mm:ss begins with it (the alarm time "
       "must start the command tail, as in \"velm 07:30\")"},
      {"quit 07:30", "(the alarm time must start the command tail, as in \"velm 07:30\")"},
      {"07:3 quit", "(the blank after \"07:3\" is compared too"},
      {"alarm: 7", "\"ALARM\" can never sound"},
      // Longer than what is compared.
      {"07:30pm",
       "only the first five characters of the alarm \"07:30PM\" are compared, with the 24-hour "
       "time of day: it sounds from 07:30:00 to 07:30:59 (for the evening write 19:30)"},
      {"07:30:15",
       "\"07:30:15\" are compared, with the 24-hour time of day: it sounds from 07:30:00 to "
       "07:30:59"},
      {"19:30pm", "it sounds from 19:30:00 to 19:30:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::string line = AlarmWarning(ReadOptions(c.tail));
    if (*c.says == '\0') {
      EXPECT_EQ(line, "");
    } else {
      EXPECT_NE(line.find(c.says), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  }
  // No hint for the evening when the hour is one already.
  EXPECT_EQ(AlarmWarning(ReadOptions("19:30pm")).find("evening"), std::string::npos);
}

// velm says it before anything else, also where it cannot start.
TEST(AlarmWarning, VelmSaysItOnStderrBeforeItStarts) {
  const test::ProgramOutcome o = test::RunProgram("velm", {"7:30", "QUIT"});
  const std::vector<std::string> lines = test::LinesOf(o.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(),
            "velm: the alarm \"7:30 \" can never sound: no time of day hh:mm:ss begins with it "
            "(hours have two "
            "digits, as in \"07:30\")");
}

}  // namespace
}  // namespace velm
