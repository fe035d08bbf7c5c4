// velm: the clock in a real window. Builds the SDL platform, loads the
// console font and runs the program on them.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "banner/bell_icon.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/font.h"
#include "console/sdl/sdl_platform.h"
#include "driver/frame_trace.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  try {
    const velm::Font font = velm::Font::Load(velm::FontPathFromEnvironment());
    std::unique_ptr<velm::Platform> platform = velm::CreateSdlPlatform();
    platform->SetIcon(velm::ToRgba(velm::BellIcon(velm::kWindowIconSize)));
    velm::Console console(*platform, font, tail);
    std::optional<velm::FrameTrace> trace;
    if (const char* path = std::getenv("VELM_TRACE"); path != nullptr && *path != '\0') {
      trace.emplace(path, console);
      console.OnPresented([&trace] { trace->Record(); });
    }
    velm::Program program(console);
    return program.Run();
  } catch (const velm::IllegalFunctionCall& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm: %s\n", e.what());
    return 1;
  }
}
