// The rig the tests of the program's parts build on: a console on the
// virtual platform, with no font or with the real one, and the time units
// and times of day the tests speak in.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/screen/framebuffer.h"
#include "console/text/font.h"
#include "platform/virtual/virtual_platform.h"
#include "support/test_font.h"
#include "support/time_units.h"

namespace velm::test {

inline VirtualPlatform::Script StartingAt(std::int64_t ns_of_day) {
  VirtualPlatform::Script script;
  script.start_ns_of_day = ns_of_day;
  return script;
}

// Which font the rig's screen prints with: none (every cell blank), or the
// console font the program uses.
enum class RigFont { kNone, kReal };

struct ConsoleRig {
  explicit ConsoleRig(VirtualPlatform::Script script = {}, std::string_view tail = "",
                      RigFont font_kind = RigFont::kNone)
      : font(font_kind == RigFont::kReal ? TestFont() : Font::FromGlyphs({})),
        platform(std::move(script)),
        console(platform, font, tail) {}

  Screen& screen() { return console.screen(); }
  [[nodiscard]] const Framebuffer& frame() const { return console.screen().Frame(); }

  Font font;
  VirtualPlatform platform;
  Console console;
};

}  // namespace velm::test
