// The question for the command tail: its two rows, the typed answer and its
// cursor, and the keys that edit, give or drop it.
#include "driver/question.h"

#include "base/errors.h"
#include "console/screen/palette.h"
#include "console/screen/screen.h"
#include "console/text/code_page.h"

namespace velm {

namespace {

constexpr Colour kQuestionColour = kLightCyan;  // as the alarm line's label
constexpr Colour kAnswerColour = kWhite;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;

// The edit line: the answer so far, the cursor after it, blanks over what a
// longer answer left.
void ShowAnswer(Screen& screen, const std::string& answer) {
  std::string line = answer + "_";
  line.resize(kMostAnswerCharacters + 1, ' ');
  screen.MoveCursor(2, 1);
  screen.PrintText(line, false);
}

}  // namespace

std::optional<std::string> AskForCommandTail(Console& console, const AnswerWatch& watch) {
  Screen& screen = console.screen();
  screen.SetScreenMode(kEgaScreenMode);
  screen.ClearScreen();
  screen.SetTextColour(kQuestionColour);
  screen.MoveCursor(1, 1);
  screen.PrintText(kQuestionText, true);
  screen.SetTextColour(kAnswerColour);
  std::string answer;
  ShowAnswer(screen, answer);
  if (watch) watch(answer);
  for (;;) {
    const std::string key = console.PollKey();
    if (key.empty()) {
      // Nothing to show but keys: sleep until one comes (or the text of the
      // time turns, at most a second).
      console.WaitForTimeTextChangeFrom(console.TimeOfDay());
      continue;
    }
    if (key.size() != 1) continue;  // a function or cursor key
    const auto c = static_cast<std::uint8_t>(key[0]);
    if (c == kEnter || c == kEscape) {
      // The screen is blank again before the program (or the end) follows:
      // a program on a fresh console draws only what it changes.
      screen.ClearScreen();
      console.Pause(0);
      if (c == kEscape) return std::nullopt;
      return answer;
    }
    if (c == kBackspace) {
      if (answer.empty()) continue;
      answer.pop_back();
    } else if (c >= 32 && c != 127 && answer.size() < kMostAnswerCharacters) {
      answer.push_back(static_cast<char>(c));
    } else {
      continue;
    }
    ShowAnswer(screen, answer);
    if (watch) watch(answer);
  }
}

std::optional<std::string> AskForCommandLine(Platform& platform, const Font& font,
                                             const AnswerWatch& watch) {
  Console question(platform, font, "");
  std::optional<std::string> answer;
  AnswerWatch in_utf8;
  if (watch) in_utf8 = [&watch](const std::string& cp437) { watch(Cp437ToUtf8(cp437)); };
  try {
    answer = AskForCommandTail(question, in_utf8);
  } catch (const ProgramEnded&) {  // the window was closed
  }
  if (!answer) return std::nullopt;
  return Cp437ToUtf8(*answer);
}

}  // namespace velm
