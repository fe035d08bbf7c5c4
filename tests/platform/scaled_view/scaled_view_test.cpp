// The scaled view that every window shows the screen through: the palette in
// any window's pixel layout, the window areas a new frame changes, and the
// frame it keeps for the redraws.
#include "platform/scaled_view/scaled_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace velm {
namespace {

TEST(ColoursFor, PutsEachChannelWhereTheLayoutSays) {
  // Brown is 0xAA5500 (palette index 6), yellow 0xFFFF55 (index 14).
  struct Case {
    const char* name;
    PixelLayout layout;
    std::uint32_t brown, yellow, black;
  };
  const Case cases[] = {
      {"XRGB8888", {16, 8, 0, 0}, 0x00AA5500u, 0x00FFFF55u, 0u},
      {"ARGB8888", {16, 8, 0, 0xFF000000u}, 0xFFAA5500u, 0xFFFFFF55u, 0xFF000000u},
      // Bytes R, G, B, A in memory, as a canvas keeps them: 0xAABBGGRR.
      {"RGBA bytes", {0, 8, 16, 0xFF000000u}, 0xFF0055AAu, 0xFF55FFFFu, 0xFF000000u},
      {"BGRX8888", {8, 16, 24, 0}, 0x0055AA00u, 0x55FFFF00u, 0u},
  };
  for (const Case& c : cases) {
    const TargetColours colours = ColoursFor(c.layout);
    EXPECT_EQ(colours.palette[6], c.brown) << c.name;
    EXPECT_EQ(colours.palette[14], c.yellow) << c.name;
    EXPECT_EQ(colours.black, c.black) << c.name;
  }
}

TEST(ScaledView, ReturnsTheWindowPixelsOfTheChangedTileAndKeepsTheFrame) {
  ScaledView view;
  view.Resize(1280, 960);  // the 4:3 screen fills it: 2 window columns a screen column
  Framebuffer frame;
  frame.set(10, 20, 14);
  const std::vector<Rect> areas = view.Take(frame, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
  // The changed tile is columns 0-15, rows 14-27 (16 x 14 tiles): window
  // columns 0-31; window row d covers screen rows d * 350 / 960 up to
  // (d + 1) * 350 / 960, which meets rows 14-27 from d = 38 (39 * 350 / 960
  // = 14.2 > 14; for d = 37 it is 13.85) up to d = 76 (76 * 350 / 960 =
  // 27.7 < 28; for d = 77, 28.1).
  EXPECT_EQ(areas, (std::vector<Rect>{{0, 38, 31, 76}}));
  EXPECT_EQ(view.shown().at(10, 20), 14);
  EXPECT_TRUE(view.Take(frame, {0, 0, kScreenWidth - 1, kScreenHeight - 1}).empty());
}

TEST(ScaledView, WithoutPixelsItDrawsNothingButStillKeepsTheFrame) {
  ScaledView view;
  Framebuffer frame;
  frame.set(100, 100, 9);
  EXPECT_TRUE(view.Take(frame, {100, 100, 100, 100}).empty());
  EXPECT_EQ(view.shown().at(100, 100), 9);
  EXPECT_TRUE(view.whole().empty());
}

TEST(ScaledView, DrawsTheShownFrameInTheLayoutsColours) {
  ScaledView view({0, 8, 16, 0xFF000000u});
  view.Resize(1280, 960);
  Framebuffer frame;
  frame.set(10, 20, 14);
  static_cast<void>(view.Take(frame, {10, 20, 10, 20}));
  std::vector<std::uint32_t> pixels(1280 * 960, 0);
  view.Draw(view.whole(), {pixels.data(), 1280, 1280, 960});
  // Screen pixel (10, 20) is window columns 20-21; window row 56 reads
  // screen row 20 alone (56 * 350 / 960 = 20.4, 57 * 350 / 960 = 20.8).
  EXPECT_EQ(pixels[56 * 1280 + 20], 0xFF55FFFFu);  // yellow as RGBA bytes
  EXPECT_EQ(pixels[56 * 1280 + 22], 0xFF000000u);  // black beside it
}

}  // namespace
}  // namespace velm
