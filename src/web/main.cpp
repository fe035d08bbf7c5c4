// The clock as a web page: builds the browser platform, takes the command
// tail from the page's address (`index.html?07:30+QUIT` is `velm 07:30
// QUIT`), asks for one on the console screen when the address has none
// (with the page's text input beside it, and the alarm's warning for the
// answer as it is typed), tells the page which alarm the clock runs with
// and runs the program. The console font is packed into the module.
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "console/console.h"
#include "console/text/code_page.h"
#include "console/text/font.h"
#include "driver/options.h"
#include "driver/program.h"
#include "driver/question.h"
#include "platform/web/web_platform.h"
#include "startup/alarm_warning.h"
#include "web/packed_font.h"  // written at build time

int main() {
  try {
    const velm::Font font =
        velm::Font::ParsePsf(std::span(velm::kPackedFont), velm::kPackedFontName);
    std::unique_ptr<velm::WebPlatform> platform = velm::CreateWebPlatform();
    std::string tail = platform->AddressTail();
    if (tail.find_first_not_of(' ') == std::string::npos) {
      platform->ShowQuestion(velm::kQuestionText, velm::kMostAnswerCharacters);
      const std::optional<std::string> answer =
          velm::AskForCommandLine(*platform, font, [&platform](const std::string& typed) {
            const velm::Options options = velm::ReadOptions(typed);
            platform->ShowAnswer(typed, velm::AlarmWarning(options), options.alarm_set);
          });
      if (!answer) {
        platform->Shutdown();
        platform->ShowEnded(false);
        return 0;
      }
      tail = *answer;
    }
    // The alarm as the clock reads it, from the tail in code page 437.
    const velm::Options shown = velm::ReadOptions(velm::Utf8ToCp437(tail));
    platform->ShowClock(shown.alarm_set ? velm::Cp437ToUtf8(shown.alarm_text) : "",
                        velm::AlarmWarning(velm::ReadOptions(tail)));
    velm::Console console(*platform, font, tail);
    velm::Program program(console);
    const int status = program.Run();
    platform->ShowEnded(true);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm: %s\n", e.what());
    return 1;
  }
}
