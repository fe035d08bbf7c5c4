// The window scaler: the 4:3 letterbox for any window size, the area-weighted
// tables (every screen row and column equally wide, at most one blended
// pixel per boundary), and drawing, where a partial redraw of the changed
// area must give exactly the pixels of a full redraw.
#include "platform/scaled_view/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/screen/palette.h"

namespace velm {
namespace {

TEST(Letterbox, FitsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width, height;
    Rect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 639, 479}},
      {1280, 1024, {0, 32, 1279, 991}},    // bars above and below
      {1920, 1080, {240, 0, 1679, 1079}},  // bars left and right
      {1000, 500, {166, 0, 832, 499}},     // 666.67 wide, offset 166.5 -> 166 (half to even)
      {641, 481, {0, 0, 640, 480}},        // 480.75 high rounds to the window's height
      {643, 480, {2, 0, 641, 479}},        // offset 1.5 -> 2
      {645, 480, {2, 0, 641, 479}},        // offset 2.5 -> 2
      {101, 75, {0, 0, 99, 74}},
      {1, 1, {0, 0, 0, 0}},
      {2, 1, {0, 0, 0, 0}},  // offset 0.5 -> 0
      {3, 1, {1, 0, 1, 0}},
      {1, 7, {0, 3, 0, 3}},  // 0.75 high is still one pixel
      {2, 2, {0, 0, 1, 1}},  // 1.5 high -> 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Letterbox(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
  EXPECT_TRUE(Letterbox(0, 480).empty());
  EXPECT_TRUE(Letterbox(640, 0).empty());
  EXPECT_TRUE(Letterbox(-5, -5).empty());
}

// What each source pixel receives from the taps, in output pixels.
std::vector<double> Coverage(const AxisMap& map, int source) {
  std::vector<double> got(static_cast<std::size_t>(source), 0.0);
  for (const ScaleTap& t : map.taps()) {
    got[static_cast<std::size_t>(t.index)] += (256 - t.weight) / 256.0;
    if (t.weight > 0) got[static_cast<std::size_t>(t.index + 1)] += t.weight / 256.0;
  }
  return got;
}

TEST(AxisMap, TapsAreWellFormedForEverySize) {
  for (int source : {640, 350}) {
    for (int output : {1, 2, 3, 100, 349, 350, 351, 479, 480, 640, 641, 700, 961, 1080, 4096}) {
      const AxisMap map(source, output);
      const auto& taps = map.taps();
      ASSERT_EQ(taps.size(), static_cast<std::size_t>(output));
      for (std::size_t d = 0; d < taps.size(); ++d) {
        SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(output) + " at " +
                     std::to_string(d));
        EXPECT_GE(taps[d].index, 0);
        EXPECT_LT(taps[d].index, source);
        EXPECT_GE(taps[d].weight, 0);
        EXPECT_LT(taps[d].weight, 256);
        if (taps[d].weight > 0) {
          EXPECT_LT(taps[d].index + 1, source);
        }
        if (d > 0) {
          EXPECT_GE(taps[d].index, taps[d - 1].index);
        }
      }
    }
  }
}

TEST(AxisMap, EnlargingGivesEverySourcePixelTheSameWidthAndBlendsOnlyAtBoundaries) {
  for (int source : {640, 350}) {
    for (int output : {350, 351, 480, 641, 700, 960, 1080, 1440, 2160}) {
      if (output < source) continue;
      SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(output));
      const AxisMap map(source, output);
      const double scale = static_cast<double>(output) / source;
      const std::vector<double> got = Coverage(map, source);
      for (int s = 0; s < source; ++s) {
        EXPECT_NEAR(got[static_cast<std::size_t>(s)], scale, 0.01) << "source pixel " << s;
      }
      // One blended output pixel at most per boundary between source pixels.
      int last_blended_boundary = -1;
      for (const ScaleTap& t : map.taps()) {
        if (t.weight == 0) continue;
        EXPECT_GT(t.index + 1, last_blended_boundary)
            << "boundary " << t.index + 1 << " blended twice";
        last_blended_boundary = t.index + 1;
      }
    }
  }
}

TEST(AxisMap, WholeMultiplesAreNearestNeighbour) {
  const AxisMap same(640, 640);
  const AxisMap twice(640, 1280);
  for (int d = 0; d < 1280; ++d) {
    if (d < 640) {
      EXPECT_EQ(same.taps()[static_cast<std::size_t>(d)], (ScaleTap{d, 0}));
    }
    EXPECT_EQ(twice.taps()[static_cast<std::size_t>(d)], (ScaleTap{d / 2, 0}));
  }
}

TEST(AxisMap, RowsAtFourByThreeAreWeightedByCoverage) {
  // 350 rows on 480: output row 1 covers source [0.729, 1.458): 62.9 % row 1.
  const AxisMap map(350, 480);
  EXPECT_EQ(map.taps()[0], (ScaleTap{0, 0}));
  EXPECT_EQ(map.taps()[1], (ScaleTap{0, 161}));  // 256 x 220 / 350 = 160.9
  EXPECT_EQ(map.taps()[2], (ScaleTap{1, 66}));   // source 1.458-2.188
  EXPECT_EQ(map.taps()[3], (ScaleTap{2, 0}));    // source 2.188-2.917, inside row 2
  EXPECT_EQ(map.taps()[479], (ScaleTap{349, 0}));
}

TEST(AxisMap, ShrinkingBlendsTheTwoPixelsAroundTheCentre) {
  for (int output : {1, 2, 3, 100, 349}) {
    const AxisMap map(350, output);
    for (int d = 0; d < output; ++d) {
      const ScaleTap t = map.taps()[static_cast<std::size_t>(d)];
      const double centre = std::clamp((d + 0.5) * 350 / output - 0.5, 0.0, 349.0);
      EXPECT_NEAR(t.index + t.weight / 256.0, centre, 0.5 / 256 + 1e-9) << output << " at " << d;
    }
  }
}

TEST(AxisMap, OutputsOfListsExactlyThePixelsThatReadTheSource) {
  for (int output : {1, 7, 350, 480, 961}) {
    const AxisMap map(350, output);
    for (int s = 0; s < 350; ++s) {
      int first = output;
      int last = -1;
      for (int d = 0; d < output; ++d) {
        const ScaleTap t = map.taps()[static_cast<std::size_t>(d)];
        if (t.index == s || (t.weight > 0 && t.index + 1 == s)) {
          first = std::min(first, d);
          last = std::max(last, d);
        }
      }
      const AxisMap::Range r = map.OutputsOf(s, s);
      if (last < 0) {
        EXPECT_GT(r.first, r.last) << output << " source " << s;
      } else {
        EXPECT_EQ(r.first, first) << output << " source " << s;
        EXPECT_EQ(r.last, last) << output << " source " << s;
      }
    }
  }
  const AxisMap map(350, 480);
  EXPECT_EQ(map.OutputsOf(-10, 1000).first, 0);
  EXPECT_EQ(map.OutputsOf(-10, 1000).last, 479);
}

// A window-sized pixel buffer with a padded pitch, drawn by a Scaler.
struct Canvas {
  Canvas(int w, int h)
      : width(w), height(h), pitch(w + 3), pixels(static_cast<std::size_t>(pitch * h), 0xDEADBEEF) {
    scaler.Resize(w, h);
    for (std::size_t i = 0; i < kPalette.size(); ++i) colours.palette[i] = kPalette[i];
    colours.black = 0x000000;
  }
  void Draw(const Framebuffer& frame, Rect area) {
    scaler.Draw(frame, colours, area, PixelTarget{pixels.data(), pitch, width, height});
  }
  void DrawAll(const Framebuffer& frame) { Draw(frame, {0, 0, width - 1, height - 1}); }
  [[nodiscard]] std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * pitch + x)];
  }

  int width, height, pitch;
  std::vector<std::uint32_t> pixels;
  Scaler scaler;
  TargetColours colours;
};

TEST(Scaler, DrawsTheScreenInsideTheViewportAndBlackBarsAround) {
  Framebuffer white;
  white.Fill(15);
  Canvas c(1000, 500);  // viewport x 166-832
  c.DrawAll(white);
  for (int y : {0, 250, 499}) {
    EXPECT_EQ(c.at(0, y), 0x000000u);
    EXPECT_EQ(c.at(165, y), 0x000000u);
    EXPECT_EQ(c.at(166, y), 0xFFFFFFu);
    EXPECT_EQ(c.at(832, y), 0xFFFFFFu);
    EXPECT_EQ(c.at(833, y), 0x000000u);
    EXPECT_EQ(c.at(999, y), 0x000000u);
  }
  // The padding past each row's end is never written.
  EXPECT_EQ(c.pixels[1000], 0xDEADBEEFu);
}

TEST(Scaler, BlendsChannelByChannelByCoverage) {
  Framebuffer frame;
  for (int x = 0; x < kScreenWidth; ++x) {
    frame.set(x, 0, 15);  // white
    frame.set(x, 1, 0);   // black
    frame.set(x, 2, 12);  // light red 0xFF5555
    frame.set(x, 3, 1);   // blue 0x0000AA
  }
  Canvas c(640, 480);
  c.DrawAll(frame);
  EXPECT_EQ(c.at(10, 0), 0xFFFFFFu);
  // Row 1 is 37.1 % row 0 and 62.9 % row 1: 255 x 95 / 256 = 94.
  EXPECT_EQ(c.at(10, 1), 0x5E5E5Eu);
  EXPECT_EQ(c.at(10, 3), 0xFF5555u);
  // Output row 4 covers source rows 2.917-3.646: 0.083 of its 0.729 rows,
  // 11.4 %, are row 2, the rest row 3. In 256ths that is 29 and 227: red
  // 255 x 29 / 256 = 28, green 85 x 29 / 256 = 9, blue (85 x 29 + 170 x 227)
  // / 256 = 160.
  EXPECT_EQ(c.at(10, 4), 0x1C09A0u);
}

TEST(Scaler, ColumnsAtTwiceTheWidthAreDoubledExactly) {
  Framebuffer frame;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame.set(x, y, static_cast<std::uint8_t>(x % 16));
  }
  Canvas c(1280, 960);
  c.DrawAll(frame);
  for (int x = 0; x < 1280; ++x)
    ASSERT_EQ(c.at(x, 500), kPalette[static_cast<std::size_t>((x / 2) % 16)]) << x;
}

Framebuffer Pattern(unsigned seed) {
  Framebuffer f;
  unsigned v = seed;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      v = v * 1103515245u + 12345u;
      f.set(x, y, static_cast<std::uint8_t>((v >> 16) & 15));
    }
  }
  return f;
}

TEST(Scaler, RedrawingTheChangedAreaGivesTheSamePixelsAsAFullRedraw) {
  const Rect changes[] = {{0, 0, 0, 0},       {639, 349, 639, 349}, {100, 50, 180, 120},
                          {0, 200, 639, 200}, {320, 0, 320, 349},   {5, 7, 6, 8}};
  for (const auto& [w, h] :
       {std::pair{640, 480}, {1280, 960}, {1001, 777}, {333, 222}, {7, 5}, {1920, 1080}}) {
    const Framebuffer before = Pattern(1);
    for (const Rect& change : changes) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", change at " +
                   std::to_string(change.x1) + "," + std::to_string(change.y1));
      Framebuffer after = before;
      for (int y = change.y1; y <= change.y2; ++y) {
        for (int x = change.x1; x <= change.x2; ++x)
          after.set(x, y, static_cast<std::uint8_t>((before.at(x, y) + 7) % 16));
      }
      Canvas partial(w, h);
      partial.DrawAll(before);
      partial.Draw(after, partial.scaler.WindowAreaOf(change));
      Canvas full(w, h);
      full.DrawAll(after);
      ASSERT_EQ(partial.pixels, full.pixels);
    }
  }
}

TEST(Scaler, WindowAreaOfLiesInTheViewportAndIsEmptyWithoutOne) {
  Scaler s;
  s.Resize(1280, 1024);
  EXPECT_EQ(s.WindowAreaOf(kScreenRect), s.viewport());
  EXPECT_EQ(s.WindowAreaOf({0, 0, 0, 0}), (Rect{0, 32, 1, 34}));  // 2 x 2.74 pixels
  EXPECT_TRUE(s.WindowAreaOf({}).empty());
  EXPECT_TRUE(s.WindowAreaOf({700, 400, 800, 500}).empty());  // off the screen
  s.Resize(0, 0);
  EXPECT_TRUE(s.WindowAreaOf(kScreenRect).empty());
  Canvas none(1, 1);
  none.scaler.Resize(0, 0);
  none.DrawAll(Pattern(3));  // nothing to draw into, nothing written
  EXPECT_EQ(none.pixels[0], 0xDEADBEEFu);
}

}  // namespace
}  // namespace velm
