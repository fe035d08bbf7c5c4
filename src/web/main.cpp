// The clock as a web page: builds the browser platform, takes the command
// tail from the page's address (`index.html?07:30+QUIT` is `velm 07:30
// QUIT`), asks for one on the console screen when the address has none, and
// runs the program. The console font is packed into the module.
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "console/console.h"
#include "console/text/font.h"
#include "driver/program.h"
#include "driver/question.h"
#include "web/packed_font.h"  // written at build time
#include "platform/web/web_platform.h"

int main() {
  try {
    const velm::Font font = velm::Font::ParsePsf(std::span(velm::kPackedFont), velm::kPackedFontName);
    std::unique_ptr<velm::WebPlatform> platform = velm::CreateWebPlatform();
    std::string tail = platform->AddressTail();
    if (tail.find_first_not_of(' ') == std::string::npos) {
      const std::optional<std::string> answer = velm::AskForCommandLine(*platform, font);
      if (!answer) {
        platform->Shutdown();
        platform->ShowEnded();
        return 0;
      }
      tail = *answer;
    }
    velm::Console console(*platform, font, tail);
    velm::Program program(console);
    const int status = program.Run();
    platform->ShowEnded();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm: %s\n", e.what());
    return 1;
  }
}
