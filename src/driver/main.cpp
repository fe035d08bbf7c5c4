// velm: the clock in a real window. Builds the SDL platform, loads the
// console font and runs the program on them. "--help" or "--version" as the
// whole command line prints the usage or the version instead; "--ask" asks
// for the command tail in the window first.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "banner/bell_icon.h"
#include "console/console.h"
#include "base/errors.h"
#include "console/text/code_page.h"
#include "console/text/font.h"
#include "platform/desktop/desktop_platform.h"
#include "driver/font_hint.h"
#include "driver/frame_trace.h"
#include "driver/options.h"
#include "driver/program.h"
#include "driver/question.h"

namespace {

constexpr const char* kUsage =
    "Usage: velm [ALARM] [QUIT] [QUIET]\n"
    "       velm --ask | --help | --version\n"
    "VELM Clock & Alarm: a desk clock with an alarm on a PC-style console screen.\n"
    "The command tail is read in any letter case:\n"
    "  ALARM  a time such as 07:30 (any tail with a colon); its first five\n"
    "         characters are compared with the time of day hh:mm:ss\n"
    "  QUIT   end the program after the alarm has sounded once\n"
    "  QUIET  no ticking and no hourly chime\n"
    "--ask shows a question for the tail in the window first (Escape ends).\n"
    "Any key ends the program. See velm(1).\n";

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  switch (velm::InfoRequestOf(tail)) {
    case velm::InfoRequest::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case velm::InfoRequest::kVersion:
      std::printf("velm %s\n", VELM_VERSION);
      return 0;
    case velm::InfoRequest::kNone:
    case velm::InfoRequest::kAsk:
      break;
  }
  const bool ask = velm::InfoRequestOf(tail) == velm::InfoRequest::kAsk;
  const std::string font_path = velm::FontPathFromEnvironment();
  try {
    const velm::Font font = velm::Font::Load(font_path);
    std::unique_ptr<velm::Platform> platform = velm::CreateDesktopPlatform();
    platform->SetIcon(velm::ToRgba(velm::BellIcon(velm::kWindowIconSize)));
    if (ask) {
      velm::Console question(*platform, font, "");
      std::optional<std::string> answer;
      try {
        answer = velm::AskForCommandTail(question);
      } catch (const velm::ProgramEnded&) {  // the window was closed
      }
      if (!answer) {
        platform->Shutdown();
        return 0;
      }
      tail = velm::Cp437ToUtf8(*answer);
    }
    velm::Console console(*platform, font, tail);
    std::optional<velm::FrameTrace> trace;
    if (const char* path = std::getenv("VELM_TRACE"); path != nullptr && *path != '\0') {
      trace.emplace(path, console, [](const std::string& line) { std::fprintf(stderr, "velm: %s\n", line.c_str()); });
      console.OnPresented([&trace] { trace->Record(); });
    }
    velm::Program program(console);
    return program.Run();
  } catch (const velm::FontError& e) {
    const std::string line =
        velm::FontFailureLine(e.what(), font_path, velm::DefaultFontPath(), VELM_FONT_PACKAGE);
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  } catch (const velm::IllegalFunctionCall& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm: %s\n", e.what());
    return 1;
  }
}
