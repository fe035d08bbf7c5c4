// The program's icon: the bell fitted into each icon size by whole pixels,
// centred on a transparent background, with the bell's own colours.
#include "banner/bell_icon.h"

#include <gtest/gtest.h>

#include <set>

#include "banner/pictograms.h"
#include "console/screen/palette.h"

namespace velm {
namespace {

// The bell's lit pixels are 41 across and 29 down (rows 2-30 of its capture).
constexpr int kBellWidth = 41;
constexpr int kBellHeight = 29;

TEST(BellIcon, ScaleIsTheWidestThatFitsWithTheNearestPixelAspect) {
  struct Case {
    int size;
    IconScale scale;
  };
  // Down, the factor nearest 256/187 times the one across (in ratio).
  for (const Case& c :
       {Case{16, {{1, 3}, {1, 2}}}, Case{24, {{1, 2}, {1, 2}}}, Case{32, {{1, 2}, {1, 2}}},
        Case{48, {{1, 1}, {1, 1}}}, Case{64, {{1, 1}, {1, 1}}}, Case{128, {{3, 1}, {4, 1}}},
        Case{256, {{6, 1}, {8, 1}}}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(IconScaleFor(kBellWidth, kBellHeight, c.size), c.scale);
  }
  // A tall picture is held by its height, and narrowed with it.
  EXPECT_EQ(IconScaleFor(10, 100, 64), (IconScale{{1, 2}, {1, 2}}));
}

// The lit box of an icon: {x1, y1, x2, y2}.
Rect Lit(const ImageBuffer& icon) {
  Rect lit{icon.width, icon.height, -1, -1};
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      if (icon.at(x, y) != 0) {
        lit = {std::min(lit.x1, x), std::min(lit.y1, y), std::max(lit.x2, x), std::max(lit.y2, y)};
      }
    }
  }
  return lit;
}

TEST(BellIcon, EachSizeIsCentredAndHoldsOnlyTheBellsColours) {
  struct Case {
    int size;
    int width;  // of the bell in the icon
    int height;
  };
  for (const Case& c : {Case{16, 14, 15}, Case{24, 21, 15}, Case{32, 21, 15}, Case{48, 41, 29},
                        Case{64, 41, 29}, Case{128, 123, 116}, Case{256, 246, 232}}) {
    SCOPED_TRACE(c.size);
    const ImageBuffer icon = BellIcon(c.size);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    const Rect lit = Lit(icon);
    EXPECT_EQ(lit.width(), c.width);
    EXPECT_EQ(lit.height(), c.height);
    // Margins equal, or one pixel apart where the room left is odd.
    EXPECT_LE(std::abs(lit.x1 - (c.size - 1 - lit.x2)), 1);
    EXPECT_LE(std::abs(lit.y1 - (c.size - 1 - lit.y2)), 1);
    const std::set<int> colours(icon.pixels.begin(), icon.pixels.end());
    EXPECT_EQ(colours, (std::set<int>{0, 6, 7}))
        << "transparent, the dome's brown, the base's grey";
  }
}

// Enlarged, every bell pixel is a uniform block of its own colour: crisp.
TEST(BellIcon, EnlargedEachBellPixelIsAUniformBlock) {
  const ImageBuffer bell = BellPictogram();
  const ImageBuffer icon = BellIcon(256);  // 6 across, 8 down, from (5, 12)
  const Rect lit = Lit(icon);
  ASSERT_EQ(lit.x1, 5);
  ASSERT_EQ(lit.y1, 12);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const bool inside = x >= 5 && x < 5 + 6 * kBellWidth && y >= 12 && y < 12 + 8 * kBellHeight;
      const int want = inside ? bell.at((x - 5) / 6, 2 + (y - 12) / 8) : 0;
      ASSERT_EQ(icon.at(x, y), want) << "at " << x << ", " << y;
    }
  }
}

// Reduced, each icon pixel takes its block's commonest colour, a colour
// winning a tie with the background.
TEST(BellIcon, ReducedEachPixelTakesItsBlocksCommonestColour) {
  const ImageBuffer bell = BellPictogram();
  const ImageBuffer icon = BellIcon(24);  // 2 x 2 blocks, from (2, 5)
  const Rect lit = Lit(icon);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 21; ++x) {
      int count[16] = {};
      for (int by = 2 * y; by < std::min(2 * y + 2, kBellHeight); ++by) {
        for (int bx = 2 * x; bx < std::min(2 * x + 2, kBellWidth); ++bx)
          ++count[bell.at(bx, 2 + by)];
      }
      int want = 0;
      for (int c = 1; c < 16; ++c) {
        if (count[c] > count[want] || (want == 0 && count[c] > 0 && count[c] == count[0])) want = c;
      }
      ASSERT_EQ(icon.at(lit.x1 + x, lit.y1 + y), want) << "at " << x << ", " << y;
    }
  }
}

TEST(BellIcon, RgbaIsThePaletteWithColourZeroTransparent) {
  const ImageBuffer icon{3, 1, {0, 6, 7}};
  const RgbaImage rgba = ToRgba(icon);
  EXPECT_EQ(rgba.width, 3);
  EXPECT_EQ(rgba.height, 1);
  EXPECT_EQ(rgba.pixels,
            (std::vector<std::uint32_t>{0, 0xFF000000u | kPalette[6], 0xFF000000u | kPalette[7]}));
}

}  // namespace
}  // namespace velm
