// The whole screen as the banner leaves it at start-up without options,
// against its golden picture: once from the banner alone, once as the
// program shows it while the start chime plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "banner_rig.h"
#include "driver/program.h"
#include "support/image_compare.h"
#include "support/test_font.h"
#include "support/time_units.h"

namespace velm::banner_test {
namespace {

using test::kMs;

constexpr const char* kGolden = "banner/startup_no_options";

TEST(StartupScreen, BannerWithoutOptionsMatchesItsGolden) {
  BannerRig rig;  // mode 9, cleared, text colour 15, as the driver leaves it
  rig.banner.ShowBanner();
  ExpectMatchesGolden(kGolden, rig.frame());
}

// 300 ms in, the banner's sweep is long over and the chime still holds the
// program before the first flashing.
TEST(StartupScreen, ProgramShowsTheBannerDuringTheStartChime) {
  VirtualPlatform::Script script;
  script.until_ns = 400 * kMs;
  VirtualPlatform platform(script);
  const Font& font = test::TestFont();
  Console console(platform, font, "");
  Program program(console);
  std::vector<Framebuffer> shots;
  platform.AddSnapshot(300 * kMs, [&](const Framebuffer& frame) { shots.push_back(frame); });
  EXPECT_EQ(program.Run(), 0);
  ASSERT_EQ(shots.size(), 1u);
  ExpectMatchesGolden(kGolden, shots[0]);
}

}  // namespace
}  // namespace velm::banner_test
