// The line velm prints when its font cannot be loaded.
#include "driver/font_hint.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(FontHint, TheDefaultFontMissingNamesItsPackage) {
  const std::string line = FontFailureLine("/usr/share/consolefonts/Uni2-VGA14.psf.gz: cannot open",
                                           "/usr/share/consolefonts/Uni2-VGA14.psf.gz",
                                           "/usr/share/consolefonts/Uni2-VGA14.psf.gz", "console-setup-linux");
  EXPECT_EQ(line,
            "velm: /usr/share/consolefonts/Uni2-VGA14.psf.gz: cannot open; the console font comes with "
            "the package console-setup-linux (apt-get install console-setup-linux), or set VELM_FONT "
            "to an 8 x 14 PSF font");
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(FontHint, AFontOfTheUsersOwnIsNotBlamedOnThePackage) {
  EXPECT_EQ(FontFailureLine("mine.psf: not a PSF font", "mine.psf", "/usr/share/consolefonts/Uni2-VGA14.psf.gz",
                            "console-setup-linux"),
            "velm: mine.psf: not a PSF font");
}

}  // namespace
}  // namespace velm
