// velm: the clock in a real window. Reads the settings once, loads the
// console font, builds the desktop platform and runs the program on them.
// "--help" or "--version" as the whole command line prints the usage or the
// version instead; "--ask" asks for the command tail in the window first.
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "banner/bell_icon.h"
#include "base/errors.h"
#include "console/console.h"
#include "console/text/font.h"
#include "driver/options.h"
#include "driver/program.h"
#include "driver/question.h"
#include "platform/desktop/desktop_platform.h"
#include "startup/alarm_warning.h"
#include "startup/font_hint.h"
#include "startup/frame_trace.h"
#include "startup/settings.h"

namespace {

constexpr const char* kUsage =
    "Usage: velm [ALARM] [QUIT] [QUIET]\n"
    "       velm --ask | --help | --version\n"
    "VELM Clock & Alarm: a desk clock with an alarm on a PC-style console screen.\n"
    "The command tail is read in any letter case:\n"
    "  ALARM  any tail with a colon; its first five characters are compared\n"
    "         with the 24-hour time of day hh:mm:ss, two digits each:\n"
    "           07:30  sounds through that minute (19:30 for 7:30 pm)\n"
    "           07:3   from 07:30 to 07:39, alone on the line\n"
    "           07:    through the hour\n"
    "         it must come first: \"velm 07:30 QUIT\", not \"velm QUIT 07:30\"\n"
    "  QUIT   end the program after the alarm has sounded once\n"
    "  QUIET  no ticking and no hourly chime\n"
    "--ask shows a question for the tail in the window first (Escape ends).\n"
    "Any key ends the program. See velm(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // A write to a connection whose other end has gone (the X server's
  // socket as the server ends, a pipe as stderr) fails with EPIPE, which
  // the writer reports (for the display: Xlib's I/O error, which the
  // platform turns into its "lost the display" line and status 1), instead
  // of ending the program by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const velm::InfoRequest request = velm::InfoRequestOf(tail);
  switch (request) {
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
  const bool ask = request == velm::InfoRequest::kAsk;
  // Every setting, read once; each part is handed what it uses.
  const velm::Environment environment = velm::ProcessEnvironment();
  const velm::Settings settings = velm::ReadSettings(environment);
  auto say = [](const std::string& line) { std::fprintf(stderr, "velm: %s\n", line.c_str()); };
  for (const std::string& complaint : settings.complaints) say(complaint);
  const std::string& font_path = settings.font_path;
  // An alarm that can never sound is said at once, or once the question has
  // given the tail.
  auto warn_of_alarm = [&tail, &say] {
    if (const std::string warning = velm::AlarmWarning(velm::ReadOptions(tail)); !warning.empty())
      say(warning);
  };
  if (!ask) warn_of_alarm();
  try {
    const velm::Font font = velm::Font::Load(font_path);
    if (const std::optional<std::string> line = velm::MissingGlyphsLine(font, font_path))
      say(*line);
    std::unique_ptr<velm::Platform> platform = velm::CreateDesktopPlatform(
        {settings.fullscreen, settings.volume_percent, velm::ReadDesktopSession(environment), say});
    platform->SetIcon(velm::ToRgba(velm::BellIcon(velm::kWindowIconSize)));
    if (ask) {
      const std::optional<std::string> answer = velm::AskForCommandLine(*platform, font);
      if (!answer) {
        platform->Shutdown();
        return 0;
      }
      tail = *answer;
      warn_of_alarm();
    }
    velm::Console console(*platform, font, tail);
    std::optional<velm::FrameTrace> trace;
    if (!settings.trace_path.empty()) {
      trace.emplace(settings.trace_path, console, say);
      console.OnPresented([&trace] { trace->Record(); });
    }
    velm::Program program(console, say);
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
