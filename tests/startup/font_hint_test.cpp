// The lines velm prints about its font: when it cannot be loaded, and when
// it lacks glyphs for characters the program shows.
#include "startup/font_hint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velm {
namespace {

TEST(FontHint, TheDefaultFontMissingNamesItsPackage) {
  const std::string line =
      FontFailureLine("/usr/share/consolefonts/Uni2-VGA14.psf.gz: cannot open",
                      "/usr/share/consolefonts/Uni2-VGA14.psf.gz",
                      "/usr/share/consolefonts/Uni2-VGA14.psf.gz", "console-setup-linux");
  EXPECT_EQ(
      line,
      "velm: /usr/share/consolefonts/Uni2-VGA14.psf.gz: cannot open; the console font comes with "
      "the package console-setup-linux (apt-get install console-setup-linux), or set VELM_FONT "
      "to an 8 x 14 PSF font");
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(FontHint, AFontOfTheUsersOwnIsNotBlamedOnThePackage) {
  EXPECT_EQ(FontFailureLine("mine.psf: not a PSF font", "mine.psf",
                            "/usr/share/consolefonts/Uni2-VGA14.psf.gz", "console-setup-linux"),
            "velm: mine.psf: not a PSF font");
}

TEST(FontHint, AFontLackingGlyphsTheProgramShowsIsSaidInOneLine) {
  struct Case {
    const char* path;
    std::optional<int> missing;  // the count the line gives; none: no line
  };
  // Console-setup's fonts: the default has every glyph; Uni1 and the Lat15
  // fonts lack the logo's light shade and half blocks.
  for (const Case& c : {Case{"/usr/share/consolefonts/Uni2-VGA14.psf.gz", std::nullopt},
                        Case{"/usr/share/consolefonts/Uni1-VGA14.psf.gz", 2},
                        Case{"/usr/share/consolefonts/Lat15-Terminus14.psf.gz", 2},
                        Case{"/usr/share/consolefonts/Lat15-VGA14.psf.gz", 2}}) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> line = MissingGlyphsLine(Font::Load(c.path), c.path);
    if (!c.missing) {
      EXPECT_EQ(line, std::nullopt);
      continue;
    }
    EXPECT_EQ(line, std::string(c.path) + ": no glyph for " + std::to_string(*c.missing) +
                        " of the characters the program shows (they show as \"?\")");
  }
}

TEST(FontHint, TheShownCharactersAreTheProgramsOwnTextsEachOnce) {
  const std::string shown = ShownCharacters();
  for (const char c : std::string("VELM Clock&Alarm:0123456789ampQuitQuiet()-,\xDB\xDC\xDF\xB0")) {
    EXPECT_NE(shown.find(c), std::string::npos) << int{static_cast<unsigned char>(c)};
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown.find(shown[i]), i) << "twice: " << shown[i];
  }
}

}  // namespace
}  // namespace velm
