// What velm(1), the README and `velm --help` tell a new user: the alarm as
// it is compared and shown, the notification, when the seconds turn and
// what midnight shows, and the forms of the alarm that work.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/program_run.h"

namespace velm {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's text with its font and line breaks taken out, so that a
// phrase is found however it was set: "\fB07:30pm\fR" and ".B 07:30pm"
// both read "07:30pm", "\-" reads "-".
std::string PlainManText(const std::string& roff) {
  std::string out;
  std::istringstream lines(roff);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".")) {
      const std::size_t space = line.find(' ');
      line = space == std::string::npos ? "" : line.substr(space + 1);
      std::erase(line, '"');
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        if (line[i + 1] == 'f' && i + 2 < line.size()) {
          i += 2;
          continue;
        }
        if (line[i + 1] == '-') {
          out += '-';
          ++i;
          continue;
        }
      }
      out += line[i];
    }
    out += ' ';
  }
  return out;
}

// Line ends and runs of blanks as one blank.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

TEST(Manual, TheManPageAndTheReadmeTellWhatTheClockDoesByDesign) {
  const std::string page = Squeezed(PlainManText(ReadAll(std::string(VELM_DATA_DIR) + "/velm.1")));
  const std::string readme = Squeezed(ReadAll(std::string(VELM_DATA_DIR) + "/../README.md"));
  struct Fact {
    const char* what;
    const char* page;    // a phrase of velm(1)
    const char* readme;  // and of the README
  };
  const Fact facts[] = {
      {"the alarm line", "its first five characters, upper-cased",
       "its first five characters, upper-cased"},
      {"five characters compared", "07:30pm sounds at 07:30 in the morning",
       "`07:30pm` sounds at 07:30 in the"},
      {"the alarm first", "QUIT 07:30", "`velm QUIT 07:30` compares \"QUIT \""},
      {"the warning", "says so in one line on standard error", "says so in one line on stderr"},
      {"the alarm holds the clock", "the clock waits for it", "the clock waits for it"},
      {"the notification", "desktop notification", "desktop notification"},
      {"the half second", "turn at each half second", "turn at each half second"},
      {"midnight", "rounds up to 24:00:00", "rounds up to `24:00:00`"},
      {"the hour after midnight", "0:30:00am", "`0:30:00am`"},
  };
  for (const Fact& fact : facts) {
    EXPECT_NE(page.find(fact.page), std::string::npos)
        << fact.what << ": velm(1) lacks \"" << fact.page << '"';
    EXPECT_NE(readme.find(fact.readme), std::string::npos)
        << fact.what << ": the README lacks \"" << fact.readme << '"';
  }
  // The alarm text is not shown as it was given.
  EXPECT_EQ(page.find("as it was given"), std::string::npos);
}

TEST(Manual, TheUsageShowsTheFormsOfTheAlarmThatWork) {
  const test::ProgramOutcome help = test::RunProgram("velm", {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  const std::string& usage = help.out;
  for (const char* form :
       {"07:30  sounds through that minute", "07:3   from 07:30 to 07:39",
        "07:    through the hour", "24-hour", "\"velm 07:30 QUIT\", not \"velm QUIT 07:30\""}) {
    EXPECT_NE(usage.find(form), std::string::npos) << form << " in:\n" << usage;
  }
}

}  // namespace
}  // namespace velm
