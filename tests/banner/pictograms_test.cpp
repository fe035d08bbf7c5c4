// The two pictograms: the pictures captured pixel for pixel, the wiped
// drawing corner, and the three computer-over-bell pairs of the banner.
#include "banner/pictograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "banner_rig.h"

namespace velm::banner_test {
namespace {

constexpr int kComputerHeight = 41;
constexpr int kBellHeight = 71;

struct Place {
  int x;
  int y;
};
constexpr std::array<Place, 3> kComputerPlaces = {{{230, 30}, {350, 30}, {290, 60}}};
constexpr std::array<Place, 3> kBellPlaces = {{{230, 70}, {350, 70}, {290, 100}}};

TEST(Pictograms, CapturesTheComputerAndTheBellPixelForPixel) {
  BannerRig rig;
  rig.pictograms.BuildPictograms();
  {
    SCOPED_TRACE("computer: case, glass, monitor, lamps, drive slot");
    ExpectImageIs(rig.pictograms.ComputerImage(), ComputerPicture(), kComputerHeight);
  }
  {
    SCOPED_TRACE("bell: dome on the stepped base");
    ExpectImageIs(rig.pictograms.BellImage(), BellPicture(), kBellHeight);
  }
}

// The bell's shape as told in words, independent of the picture above: the
// base's widths row by row, the prongs, and the dome's extent.
TEST(Pictograms, BellHasItsStatedBaseProngsAndDome) {
  BannerRig rig;
  rig.pictograms.BuildPictograms();
  const ImageBuffer& bell = rig.pictograms.BellImage();
  auto grey_run = [&](int screen_y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < bell.width; ++x) {
      if (bell.at(x, screen_y - 70) == 7) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return std::array<int, 2>{first, last};
  };
  struct Row {
    int y;
    int first;
    int last;
  };
  for (const Row& r : {Row{100, 0, 40},
                       {99, 0, 40},
                       {98, 0, 40},
                       {97, 1, 39},
                       {95, 2, 38},
                       {93, 3, 37},
                       {91, 5, 35},
                       {90, 8, 32},
                       {89, 9, 30}}) {
    EXPECT_EQ(grey_run(r.y), (std::array<int, 2>{r.first, r.last})) << "base row y = " << r.y;
  }
  for (int x = 9; x <= 30; ++x) EXPECT_EQ(bell.at(x, 89 - 70), 7) << "solid top row, x = " << x;

  // Prongs: two pixels wide at x = 10-11 and 29-30, up to y = 87 beside the dome's foot.
  for (int x : {10, 11, 29, 30}) EXPECT_EQ(bell.at(x, 88 - 70), 7) << "prong x = " << x;
  for (int x : {11, 29}) EXPECT_EQ(bell.at(x, 87 - 70), 7) << "prong top x = " << x;
  for (int x : {10, 30}) EXPECT_EQ(bell.at(x, 87 - 70), 0) << "beside prong top x = " << x;
  for (int x : {11, 29}) EXPECT_EQ(bell.at(x, 86 - 70), 0) << "above prong x = " << x;

  // The dome: solid brown, x 8-32 at its widest, y 72-88, nothing brown outside.
  int brown = 0;
  for (int y = 0; y < bell.height; ++y) {
    for (int x = 0; x < bell.width; ++x) {
      if (bell.at(x, y) != 6) continue;
      ++brown;
      EXPECT_TRUE(x >= 8 && x <= 32 && y + 70 >= 72 && y + 70 <= 88)
          << "brown at (" << x << ", " << y + 70 << ")";
    }
  }
  EXPECT_EQ(brown, 9 + 15 + 19 + 21 * 2 + 23 * 2 + 25 * 4 + 23 + 21 + 19 + 15 + 13 * 2);
  for (int y = 79; y <= 82; ++y) {
    EXPECT_EQ(bell.at(8, y - 70), 6);
    EXPECT_EQ(bell.at(32, y - 70), 6);
  }
  for (int x = 16; x <= 24; ++x) EXPECT_EQ(bell.at(x, 72 - 70), 6) << "dome top x = " << x;
}

TEST(Pictograms, ImagesHoldColourOnlyInTheirStatedRows) {
  BannerRig rig;
  rig.pictograms.BuildPictograms();
  struct Case {
    const char* name;
    const ImageBuffer* image;
    int first_row;
    int last_row;
  };
  for (const Case& c : {Case{"computer", &rig.pictograms.ComputerImage(), 14, 40},
                        Case{"bell", &rig.pictograms.BellImage(), 2, 30}}) {
    int lowest = c.image->height;
    int highest = -1;
    for (int y = 0; y < c.image->height; ++y) {
      for (int x = 0; x < c.image->width; ++x) {
        if (c.image->at(x, y) == 0) continue;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
      }
    }
    EXPECT_EQ(lowest, c.first_row) << c.name;
    EXPECT_EQ(highest, c.last_row) << c.name;
  }
}

// On a blank screen the whole frame afterwards is the six images at their
// places and nothing else: the drawing corner is empty again.
TEST(Pictograms, WipesTheCornerAndPutsThreeComputerOverBellPairs) {
  BannerRig rig;
  rig.pictograms.BuildPictograms();
  const Framebuffer& frame = rig.frame();

  for (int y = 0; y <= 140; ++y) {
    for (int x = 0; x <= 40; ++x) {
      ASSERT_EQ(frame.at(x, y), 0) << "drawing corner not wiped at (" << x << ", " << y << ")";
    }
  }

  const Picture computer = ComputerPicture();
  const Picture bell = BellPicture();
  Framebuffer expected;
  for (const Place& p : kComputerPlaces) {
    for (int y = 0; y < kComputerHeight; ++y) {
      for (int x = 0; x <= 40; ++x) {
        expected.set(
            p.x + x, p.y + y,
            static_cast<std::uint8_t>(expected.at(p.x + x, p.y + y) ^ PictureAt(computer, x, y)));
      }
    }
  }
  for (const Place& p : kBellPlaces) {
    for (int y = 0; y < kBellHeight; ++y) {
      for (int x = 0; x <= 40; ++x) {
        expected.set(
            p.x + x, p.y + y,
            static_cast<std::uint8_t>(expected.at(p.x + x, p.y + y) ^ PictureAt(bell, x, y)));
      }
    }
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (frame.at(x, y) != expected.at(x, y)) {
        FAIL() << "pixel (" << x << ", " << y << ") is " << int{frame.at(x, y)} << ", expected "
               << int{expected.at(x, y)};
      }
    }
  }

  // Each computer's case ends on the row where its bell's empty first row
  // lies, and the dome begins two rows lower.
  for (std::size_t i = 0; i < kComputerPlaces.size(); ++i) {
    const Place c = kComputerPlaces[i];
    const Place b = kBellPlaces[i];
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y + 40);
    for (int x = c.x; x <= c.x + 40; ++x) {
      EXPECT_EQ(frame.at(x, c.y + 40), 14) << "case bottom edge at x = " << x;
    }
    EXPECT_EQ(frame.at(c.x + 20, c.y + 41), 0);
    EXPECT_EQ(frame.at(c.x + 20, c.y + 42), 6) << "dome top";
  }
}

}  // namespace
}  // namespace velm::banner_test
