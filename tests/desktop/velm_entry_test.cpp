// velm's entry says what it read of the settings before anything else, one
// line each on stderr, and goes on: a refused value, a font that lacks
// glyphs the program shows. Run without a display, velm then stops with
// the one line that says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace velm {
namespace {

TEST(VelmEntry, SettingsAreSaidOnceEachBeforeTheProgramGoesOn) {
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> said;  // the lines before the one of no display
  };
  const std::string uni1 = "/usr/share/consolefonts/Uni1-VGA14.psf.gz";
  const Case cases[] = {
      {{}, {}},
      {{"VELM_FULLSCREEN=yes"}, {}},
      {{"VELM_FULLSCREEN=Off"}, {}},
      {{"VELM_FULLSCREEN=2"},
       {"velm: VELM_FULLSCREEN=\"2\" is neither on (1, yes, true, on) nor off (0, no, false, off); "
        "a window is used"}},
      {{"VELM_VOLUME=101"}, {"velm: VELM_VOLUME=\"101\" is not a level from 0 to 100; 20 is used"}},
      {{"VELM_FONT=" + uni1},
       {"velm: " + uni1 +
        ": no glyph for 2 of the characters the program shows (they show as \"?\")"}},
      {{"VELM_VOLUME=loud", "VELM_FULLSCREEN=true"},
       {"velm: VELM_VOLUME=\"loud\" is not a level from 0 to 100; 20 is used"}},
  };
  for (const Case& c : cases) {
    std::string settings;
    for (const std::string& e : c.env) settings += e + " ";
    SCOPED_TRACE(settings);
    const test::ProgramOutcome o = test::RunProgram("velm", {}, c.env);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    const std::vector<std::string> lines = test::LinesOf(o.err);
    ASSERT_EQ(lines.size(), c.said.size() + 1);
    for (std::size_t i = 0; i < c.said.size(); ++i) EXPECT_EQ(lines[i], c.said[i]);
    EXPECT_TRUE(lines.back().starts_with("velm: no display found")) << lines.back();
  }
}

}  // namespace
}  // namespace velm
