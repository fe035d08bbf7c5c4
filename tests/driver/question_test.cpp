// The start that asks for the command tail, on the virtual platform: what
// it shows, how it edits, what it gives back, and that it waits without
// spinning.
#include "driver/question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "support/console_rig.h"
#include "support/screen_text.h"

namespace velm {
namespace {

using test::CellsShow;
using test::ConsoleRig;
using test::kMs;
using test::kSec;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBackspace = 8;

// A script that types `keys`, 100 ms apart from +1 s on.
VirtualPlatform::Script Typing(const std::vector<Key>& keys) {
  VirtualPlatform::Script script;
  std::int64_t at = 1 * kSec;
  for (const Key& key : keys) {
    script.keys.push_back({at, key});
    at += 100 * kMs;
  }
  script.until_ns = at + 60 * kSec;
  return script;
}

std::vector<Key> Chars(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> Then(std::vector<Key> keys, std::vector<Key> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST(Question, AnswersFromTheKeysTyped) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"a tail", Then(Chars("07:30 quit"), {Key::Char(kEnter)}), "07:30 quit"},
      {"an empty Enter", {Key::Char(kEnter)}, ""},
      {"Backspace takes back",
       Then(Chars("07:31"), {Key::Char(kBackspace), Key::Char('0'), Key::Char(kEnter)}), "07:30"},
      {"Backspace on nothing", {Key::Char(kBackspace), Key::Char('x'), Key::Char(kEnter)}, "x"},
      {"function and cursor keys do nothing",
       {Key::Extended(scan::kF1), Key::Char('q'), Key::Extended(scan::kLeft), Key::Char(kEnter)},
       "q"},
      {"Escape gives none", Then(Chars("07:30"), {Key::Char(kEscape)}), std::nullopt},
      {"control characters are not typed", {Key::Char(9), Key::Char('a'), Key::Char(kEnter)}, "a"},
  };
  for (const Case& c : cases) {
    ConsoleRig rig(Typing(c.keys), "", test::RigFont::kReal);
    EXPECT_EQ(AskForCommandTail(rig.console), c.answer) << c.name;
    // Afterwards the screen is blank, for the program that follows.
    EXPECT_EQ(rig.platform.LastFrame(), Framebuffer{}) << c.name;
  }
}

TEST(Question, AnswerStopsAtTheLineWidth) {
  const std::string long_text(kMostAnswerCharacters + 5, 'a');
  ConsoleRig rig(Typing(Then(Chars(long_text), {Key::Char(kEnter)})), "", test::RigFont::kReal);
  EXPECT_EQ(AskForCommandTail(rig.console), std::string(kMostAnswerCharacters, 'a'));
}

TEST(Question, ShowsTheQuestionAndTheEditLine) {
  // Snapshots: before any key, after "07:31", after a Backspace.
  ConsoleRig rig(Typing(Then(Chars("07:31"), {Key::Char(kBackspace)})), "", test::RigFont::kReal);
  std::vector<Framebuffer> shown;
  for (std::int64_t at : {500 * kMs, 1450 * kMs, 1550 * kMs}) {
    rig.platform.AddSnapshot(at, [&shown](const Framebuffer& frame) { shown.push_back(frame); });
  }
  EXPECT_THROW((void)AskForCommandTail(rig.console), ProgramEnded);  // the script runs out
  ASSERT_EQ(shown.size(), 3u);
  for (const Framebuffer& frame : shown) {
    EXPECT_TRUE(CellsShow(frame, 1, 1, kQuestionText, 11));
  }
  EXPECT_TRUE(CellsShow(shown[0], 2, 1, "_ ", 15));
  EXPECT_TRUE(CellsShow(shown[1], 2, 1, "07:31_ ", 15));
  EXPECT_TRUE(CellsShow(shown[2], 2, 1, "07:3_  ", 15));
}

TEST(Question, WaitsWithoutRedrawing) {
  // A minute with no key. Simulated time moves only where the question
  // waits, so reaching the script's end shows that it sleeps; it shows the
  // screen once, not at every wake-up.
  VirtualPlatform::Script script;
  script.until_ns = 60 * kSec;
  ConsoleRig rig(script, "", test::RigFont::kReal);
  int presents = 0;
  rig.platform.OnPresent([&presents](const Framebuffer&, Rect, std::int64_t) { ++presents; });
  EXPECT_THROW((void)AskForCommandTail(rig.console), ProgramEnded);
  EXPECT_TRUE(rig.platform.ReachedUntil());
  EXPECT_EQ(presents, 1);
}

TEST(Question, TellsTheWatchEachAnswerAsItStands) {
  // Shown empty first; a key that changes nothing (F1, Backspace on an
  // empty line, a control character) tells nothing; Enter tells nothing more.
  ConsoleRig rig(Typing({Key::Extended(scan::kF1), Key::Char(kBackspace), Key::Char('0'),
                         Key::Char(9), Key::Char('7'), Key::Char(kBackspace), Key::Char(kEnter)}),
                 "", test::RigFont::kReal);
  std::vector<std::string> told;
  const std::optional<std::string> answer =
      AskForCommandTail(rig.console, [&told](const std::string& a) { told.push_back(a); });
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(told, (std::vector<std::string>{"", "0", "07", "0"}));
}

TEST(Question, TheCommandLineWatchIsToldUtf8) {
  // Code page 437's 0x82 is U+00E9, two bytes in UTF-8.
  VirtualPlatform platform(Typing({Key::Char(0x82), Key::Char(kEnter)}));
  std::vector<std::string> told;
  const std::optional<std::string> answer = AskForCommandLine(
      platform, test::TestFont(), [&told](const std::string& a) { told.push_back(a); });
  EXPECT_EQ(answer, "\xC3\xA9");
  EXPECT_EQ(told, (std::vector<std::string>{"", "\xC3\xA9"}));
}

}  // namespace
}  // namespace velm
