// The screen services: mode and state, text cells and the cursor, lines,
// rectangles, circles, the flood fill, capture and put, bounds and the dirty
// region.
#include "console/screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "base/errors.h"

namespace velm {
namespace {

// Glyphs that differ in every row and from character to character, so a
// misplaced or misread row shows.
std::array<Glyph, 256> DistinctGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (int ch = 0; ch < 256; ++ch) {
    for (int row = 0; row < kGlyphHeight; ++row) {
      glyphs[ch][row] = static_cast<std::uint8_t>((ch * 7 + row * 29 + 1) & 0xFF);
    }
  }
  return glyphs;
}

// The pixels of colour `c` within `area`.
std::set<std::pair<int, int>> PixelsIn(const Screen& screen, std::uint8_t c, Rect area) {
  std::set<std::pair<int, int>> out;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) {
      if (screen.Frame().at(x, y) == c) out.insert({x, y});
    }
  }
  return out;
}

bool Touch(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b) {
  for (const auto& [x, y] : a) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (b.count({x + dx, y + dy})) return true;
  }
  return false;
}

// Every pixel that a ray from the centre of pixel (x, y) at angle t passes
// through, in order, up to `length` pixels out: a four-connected walk, so an
// 8-connected closed outline around (x, y) cannot be missed.
std::vector<Point> PixelsAlongRay(int x, int y, double t, double length) {
  const double dx = std::cos(t);
  const double dy = std::sin(t);
  const int step_x = dx >= 0 ? 1 : -1;
  const int step_y = dy >= 0 ? 1 : -1;
  const double delta_x = dx == 0 ? 1e300 : std::abs(1 / dx);
  const double delta_y = dy == 0 ? 1e300 : std::abs(1 / dy);
  double next_x = 0.5 * delta_x;  // distance to the first vertical edge
  double next_y = 0.5 * delta_y;
  std::vector<Point> out{{x, y}};
  while (std::min(next_x, next_y) < length) {
    if (next_x < next_y) {
      x += step_x;
      next_x += delta_x;
    } else {
      y += step_y;
      next_y += delta_y;
    }
    if (!Framebuffer::OnScreen(x, y)) break;
    out.push_back({x, y});
  }
  return out;
}

struct ScreenTest : ::testing::Test {
  ScreenTest() { screen.SetScreenMode(9); }

  std::uint8_t At(int x, int y) const { return screen.Frame().at(x, y); }

  // Every on-screen pixel of colour `c`.
  std::set<std::pair<int, int>> PixelsOf(std::uint8_t c) const {
    return PixelsIn(screen, c, kScreenRect);
  }

  Rect BoundsOf(std::uint8_t c) const {
    Rect r;
    for (const auto& [x, y] : PixelsOf(c)) r = r.united(Rect{x, y, x, y});
    return r;
  }

  Font font = Font::FromGlyphs(DistinctGlyphs());
  Screen screen{font};
};

// --- mode, clearing and colours -------------------------------------------

TEST_F(ScreenTest, SetScreenModeResetsPixelsColoursPenAngleAndCursor) {
  screen.DrawLine(0, 0, 639, 349, 3, kSolidStyle, LineKind::kFilledBox);
  screen.SetTextColour(4);
  screen.RunDrawMacro("C6TA90R5");
  screen.MoveCursor(7, 9);
  ASSERT_TRUE(screen.HasMacroAngle());

  screen.SetScreenMode(9);
  EXPECT_EQ(PixelsOf(0).size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  EXPECT_EQ(screen.TextColour(), 15);
  EXPECT_EQ(screen.DrawingColour(), 15);
  EXPECT_EQ(screen.Pen(), (PenPosition{320, 175, 128, 128}));
  EXPECT_FALSE(screen.HasMacroAngle());
  EXPECT_EQ(screen.MacroAngle(), 0);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(ScreenTest, OnlyModeNineIsAccepted) {
  for (int mode : {0, 1, 2, 7, 8, 10, 12, 13, -9}) {
    EXPECT_THROW(screen.SetScreenMode(mode), IllegalFunctionCall) << mode;
  }
}

TEST_F(ScreenTest, ClearScreenBlanksPixelsAndHomesTheCursorOnly) {
  screen.SetTextColour(9);
  screen.PlotPoint(30, 40, 12);
  screen.MoveCursor(20, 70);
  screen.ClearScreen();
  EXPECT_EQ(PixelsOf(0).size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.TextColour(), 9);
  EXPECT_EQ(screen.DrawingColour(), 12);
  EXPECT_EQ(screen.Pen(), (PenPosition{30, 40, 128, 128}));
}

TEST_F(ScreenTest, ValuesOutOfRangeThrowAndChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ImageBuffer image;
  screen.CaptureImage(0, 0, 3, 3, image);
  ImageBuffer bad_colours = image;
  bad_colours.pixels[5] = 16;
  ImageBuffer bad_size = image;
  bad_size.pixels.pop_back();

  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"text colour 16", [&] { screen.SetTextColour(16); }},
      {"text colour -1", [&] { screen.SetTextColour(-1); }},
      {"row 0", [&] { screen.MoveCursor(0, 1); }},
      {"row 26", [&] { screen.MoveCursor(26, 1); }},
      {"column 0", [&] { screen.MoveCursor(1, 0); }},
      {"column 81", [&] { screen.MoveCursor(1, 81); }},
      {"point colour 16", [&] { screen.PlotPoint(1, 1, 16); }},
      {"point x 32768", [&] { screen.PlotPoint(32768, 1, 1); }},
      {"point y -32769", [&] { screen.PlotPoint(1, -32769, 1); }},
      {"point NaN", [&] { screen.PlotPoint(nan, 1, 1); }},
      {"point infinite", [&] { screen.PlotPoint(1, inf, 1); }},
      {"line kind 3",
       [&] { screen.DrawLine(1, 1, 5, 5, 1, kSolidStyle, static_cast<LineKind>(3)); }},
      {"line kind -1",
       [&] { screen.DrawLine(1, 1, 5, 5, 1, kSolidStyle, static_cast<LineKind>(-1)); }},
      {"line style 65536", [&] { screen.DrawLine(1, 1, 5, 5, 1, 65536, LineKind::kLine); }},
      {"line style -32769", [&] { screen.DrawLine(1, 1, 5, 5, 1, -32769, LineKind::kLine); }},
      {"line colour -1", [&] { screen.DrawLine(1, 1, 5, 5, -1, kSolidStyle, LineKind::kLine); }},
      {"line end 1e9", [&] { screen.DrawLine(1, 1, 1e9f, 5, 1, kSolidStyle, LineKind::kLine); }},
      {"line start -1e30",
       [&] { screen.DrawLine(-1e30f, 1, 5, 5, 1, kSolidStyle, LineKind::kLine); }},
      {"circle radius 1e38", [&] { screen.DrawCircle(50, 50, 3e38f, 1); }},
      {"fill x NaN", [&] { screen.FloodFill(nan, 50, 1); }},
      {"put y infinite", [&] { screen.PutImage(0, -inf, image, PutAction::kXor); }},
      {"circle radius -1", [&] { screen.DrawCircle(50, 50, -1, 1); }},
      {"circle radius 40000", [&] { screen.DrawCircle(50, 50, 40000, 1); }},
      {"circle colour 16", [&] { screen.DrawCircle(50, 50, 5, 16); }},
      {"fill paint 16", [&] { screen.FloodFill(50, 50, 16); }},
      {"fill border 16", [&] { screen.FloodFill(50, 50, 1, 16); }},
      {"capture inverted x", [&] { screen.CaptureImage(10, 0, 9, 5, image); }},
      {"capture inverted y", [&] { screen.CaptureImage(0, 10, 5, 9, image); }},
      {"capture off the right", [&] { screen.CaptureImage(630, 0, 640, 5, image); }},
      {"capture off the top", [&] { screen.CaptureImage(0, -1, 5, 5, image); }},
      {"put action 3", [&] { screen.PutImage(0, 0, image, static_cast<PutAction>(3)); }},
      {"put off the bottom", [&] { screen.PutImage(0, 347, image, PutAction::kXor); }},
      {"put off the left", [&] { screen.PutImage(-1, 0, image, PutAction::kXor); }},
      {"put empty image", [&] { screen.PutImage(0, 0, ImageBuffer{}, PutAction::kXor); }},
      {"put colour 16", [&] { screen.PutImage(0, 0, bad_colours, PutAction::kXor); }},
      {"put short pixels", [&] { screen.PutImage(0, 0, bad_size, PutAction::kXor); }},
  };
  screen.PlotPoint(200, 100, 7);
  const Framebuffer before = screen.Frame();
  (void)screen.TakeDirty();
  for (const auto& [name, call] : calls) {
    EXPECT_THROW(call(), IllegalFunctionCall) << name;
    EXPECT_EQ(screen.TextColour(), 15) << name;
    EXPECT_EQ(screen.DrawingColour(), 7) << name;
    EXPECT_EQ(screen.Pen(), (PenPosition{200, 100, 128, 128})) << name;
    EXPECT_EQ(screen.CursorRow(), 1) << name;
    EXPECT_EQ(screen.CursorColumn(), 1) << name;
  }
  EXPECT_TRUE(screen.Frame() == before);
  EXPECT_FALSE(screen.IsDirty());
}

// --- text ------------------------------------------------------------------

TEST_F(ScreenTest, ACharacterReplacesItsCellWithGlyphAndZero) {
  screen.DrawLine(0, 0, 639, 349, 6, kSolidStyle, LineKind::kFilledBox);
  screen.SetTextColour(13);
  screen.MoveCursor(3, 5);
  screen.PrintText("A", false);

  const Glyph& glyph = font.glyph('A');
  const int left = 32, top = 28;  // row 3, column 5
  for (int y = top - 1; y <= top + kCellHeight; ++y) {
    for (int x = left - 1; x <= left + kCellWidth; ++x) {
      const bool inside = x >= left && x < left + 8 && y >= top && y < top + 14;
      std::uint8_t want = 6;
      if (inside) want = ((glyph[y - top] >> (7 - (x - left))) & 1) ? 13 : 0;
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 6);
}

TEST_F(ScreenTest, EveryByteIsAGlyphEvenControlCodes) {
  // Code page 437 shows 7, 10 and 13 as glyphs; they do not move the cursor.
  screen.MoveCursor(2, 1);
  screen.PrintText(std::string("\x07\n\r\0", 4), false);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 5);
  const std::uint8_t chars[] = {7, 10, 13, 0};
  for (int i = 0; i < 4; ++i) {
    const Glyph& glyph = font.glyph(chars[i]);
    for (int row = 0; row < kCellHeight; ++row) {
      const bool on = (glyph[row] & 0x80) != 0;
      EXPECT_EQ(At(8 * i, 14 + row), on ? 15 : 0) << i << " row " << row;
    }
  }
}

TEST_F(ScreenTest, CursorWrapsAfterColumn80AndALineEndGoesToColumnOne) {
  screen.MoveCursor(4, 79);
  screen.PrintText("abc", false);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 2);
  // 'c' went to row 5, column 1: its top-left pixel follows its glyph.
  EXPECT_EQ(At(0, 56), (font.glyph('c')[0] & 0x80) ? 15 : 0);
  EXPECT_EQ(At(7, 56 + 1), (font.glyph('c')[1] & 0x01) ? 15 : 0);

  screen.PrintText("xy", true);
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.PrintText("", true);
  EXPECT_EQ(screen.CursorRow(), 7);
}

TEST_F(ScreenTest, MovingBelowRow25ScrollsUpOneTextRow) {
  screen.PlotPoint(100, 20, 4);   // in text row 2
  screen.PlotPoint(100, 349, 5);  // bottom pixel row
  screen.PlotPoint(100, 5, 6);    // text row 1, scrolled away
  screen.MoveCursor(25, 1);
  screen.PrintText("z", true);

  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(At(100, 6), 4);
  EXPECT_EQ(At(100, 335), 5);
  EXPECT_EQ(PixelsOf(6).size(), 0U);
  // The 'z' printed on row 25 is now on row 24, and row 25 is blank.
  for (int row = 0; row < kCellHeight; ++row) {
    EXPECT_EQ(At(0, 322 + row), (font.glyph('z')[row] & 0x80) ? 15 : 0);
  }
  for (int y = 336; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(At(x, y), 0) << x << "," << y;
  }

  // Wrapping past column 80 of row 25 scrolls as well.
  screen.MoveCursor(25, 80);
  screen.PrintText("q", false);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(At(100, 321), 5);
}

// --- state after each operation --------------------------------------------

TEST_F(ScreenTest, EachOperationSetsDrawingColourAndPenAsDocumented) {
  ImageBuffer image;
  struct Case {
    const char* name;
    std::function<void()> call;
    int colour;
    Point pen;
  };
  const std::vector<Case> cases = {
      {"point", [&] { screen.PlotPoint(12.5f, 13.5f, 3); }, 3, {12, 14}},
      {"line",
       [&] { screen.DrawLine(1, 2, 30.5f, 40.4f, 4, kSolidStyle, LineKind::kLine); },
       4,
       {30, 40}},
      {"box",
       [&] { screen.DrawLine(50, 60, 10, 20, 5, kSolidStyle, LineKind::kOutline); },
       5,
       {10, 20}},
      {"filled box",
       [&] { screen.DrawLine(5, 5, 8, 9, 6, kSolidStyle, LineKind::kFilledBox); },
       6,
       {8, 9}},
      {"circle", [&] { screen.DrawCircle(101.5f, 70.5f, 10, 7); }, 7, {102, 70}},
      {"fill", [&] { screen.FloodFill(300, 300, 8, 2); }, 8, {300, 300}},
      {"fill at border", [&] { screen.FloodFill(300, 300, 9, 8); }, 9, {300, 300}},
      {"fill off screen", [&] { screen.FloodFill(-5, 700, 10); }, 10, {-5, 700}},
      // Capture and put move the pen but keep the drawing colour.
      {"capture", [&] { screen.CaptureImage(2, 3, 20, 21, image); }, 10, {20, 21}},
      {"put", [&] { screen.PutImage(100, 110, image, PutAction::kXor); }, 10, {100, 110}},
  };
  for (const Case& c : cases) {
    screen.RunDrawMacro("TA30R3");  // leave the fractions off one half
    ASSERT_NE(screen.Pen().frac_x, 128);
    c.call();
    EXPECT_EQ(screen.DrawingColour(), c.colour) << c.name;
    EXPECT_EQ(screen.Pen(), (PenPosition{c.pen.x, c.pen.y, 128, 128})) << c.name;
  }
  EXPECT_EQ(screen.TextColour(), 15);
}

TEST_F(ScreenTest, RealCoordinatesRoundHalfToEven) {
  const std::vector<std::pair<float, int>> cases = {{2.5f, 2},    {3.5f, 4},    {-2.5f, -2},
                                                    {10.49f, 10}, {10.51f, 11}, {69.13f, 69}};
  for (const auto& [v, want] : cases) {
    screen.PlotPoint(v, v, 1);
    EXPECT_EQ(screen.Pen().x, want) << v;
    EXPECT_EQ(screen.Pen().y, want) << v;
    if (want >= 0) {
      EXPECT_EQ(At(want, want), 1) << v;
    }
  }
}

// --- lines and rectangles --------------------------------------------------

TEST_F(ScreenTest, LinesAreConnectedIncludeBothEndsAndKeepToTheIdealLine) {
  const std::vector<std::pair<Point, Point>> lines = {
      {{10, 10}, {10, 10}},    {{0, 0}, {4, 2}},      {{4, 2}, {0, 0}},
      {{5, 100}, {300, 101}},  {{20, 20}, {20, 300}}, {{600, 10}, {30, 340}},
      {{100, 100}, {137, 51}}, {{639, 0}, {0, 349}},
  };
  for (const auto& [a, b] : lines) {
    screen.ClearScreen();
    screen.DrawLine(a.x, a.y, b.x, b.y, 2, kSolidStyle, LineKind::kLine);
    const auto pixels = PixelsOf(2);
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(n + 1)) << a.x << "," << a.y;
    EXPECT_TRUE(pixels.count({a.x, a.y}));
    EXPECT_TRUE(pixels.count({b.x, b.y}));
    for (const auto& [x, y] : pixels) {
      // Distance from the ideal line along the minor axis at most one half.
      const double t = n == 0                                       ? 0.0
                       : std::abs(b.x - a.x) >= std::abs(b.y - a.y) ? double(x - a.x) / (b.x - a.x)
                                                                    : double(y - a.y) / (b.y - a.y);
      const double ix = a.x + t * (b.x - a.x);
      const double iy = a.y + t * (b.y - a.y);
      EXPECT_LE(std::abs(ix - x) + std::abs(iy - y), 0.5) << x << "," << y;
    }
    // Connected: every pixel but an end has a neighbour one step before it
    // along the major axis and one step after it (the minor coordinate at
    // most one apart), so a line broken into two touching pieces fails.
    const bool x_major = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    const auto along = [&](int x, int y) { return x_major ? x : y; };
    const auto across = [&](int x, int y) { return x_major ? y : x; };
    const int lo = std::min(along(a.x, a.y), along(b.x, b.y));
    const int hi = std::max(along(a.x, a.y), along(b.x, b.y));
    const auto has_at = [&](int major, int minor) {
      for (const auto& [x, y] : pixels) {
        if (along(x, y) == major && std::abs(across(x, y) - minor) <= 1) return true;
      }
      return false;
    };
    for (const auto& [x, y] : pixels) {
      const int m = along(x, y);
      if (m > lo) {
        EXPECT_TRUE(has_at(m - 1, across(x, y))) << "no pixel before " << x << "," << y;
      }
      if (m < hi) {
        EXPECT_TRUE(has_at(m + 1, across(x, y))) << "no pixel after " << x << "," << y;
      }
    }
  }
}

TEST_F(ScreenTest, LinesFarOffTheScreenAreClippedToTheSamePixels) {
  // The visible part of a long line equals the same line drawn from points
  // on it near the screen: the clipping moves no pixel.
  screen.DrawLine(-32768, -16384, 32766, 16383, 3, kSolidStyle, LineKind::kLine);
  const auto far = PixelsOf(3);
  ASSERT_FALSE(far.empty());
  for (const auto& [x, y] : far) {
    const double ideal = -16384 + (x + 32768) * (32767.0 / 65534.0);
    EXPECT_LE(std::abs(ideal - y), 0.5) << x << "," << y;
  }
  // One pixel per column where the line crosses the screen.
  std::set<int> columns;
  for (const auto& p : far) columns.insert(p.first);
  EXPECT_EQ(columns.size(), far.size());
  EXPECT_EQ(BoundsOf(3), (Rect{0, 0, 639, 320}));

  screen.ClearScreen();
  screen.DrawLine(-30000, 200, 30000, 200, 4, kSolidStyle, LineKind::kLine);
  EXPECT_EQ(BoundsOf(4), (Rect{0, 200, 639, 200}));
  EXPECT_EQ(PixelsOf(4).size(), 640U);
}

TEST_F(ScreenTest, LineStyleIsASixteenBitPatternFromBit15) {
  screen.DrawLine(0, 5, 31, 5, 1, 0xF0F0, LineKind::kLine);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(At(x, 5), (x % 8) < 4 ? 1 : 0) << x;
  screen.DrawLine(0, 7, 31, 7, 2, 0x8001, LineKind::kLine);
  EXPECT_EQ(PixelsOf(2), (std::set<std::pair<int, int>>{{0, 7}, {15, 7}, {16, 7}, {31, 7}}));
  // A negative style is the same 16 bits: -32768 is 0x8000.
  screen.DrawLine(0, 9, 40, 9, 3, -32768, LineKind::kLine);
  EXPECT_EQ(PixelsOf(3), (std::set<std::pair<int, int>>{{0, 9}, {16, 9}, {32, 9}}));
}

TEST_F(ScreenTest, BoxOutlineRunsItsPatternClockwiseRoundTheCorners) {
  // Perimeter of (0,0)-(9,9): top 10 pixels, right 9, bottom 9, left 8.
  // One bit in 16: pixels 0, 16 and 32 of the walk.
  screen.DrawLine(9, 9, 0, 0, 5, 0x8000, LineKind::kOutline);
  EXPECT_EQ(PixelsOf(5), (std::set<std::pair<int, int>>{{0, 0}, {9, 7}, {0, 4}}));
}

TEST_F(ScreenTest, BoxKindsCoverOutlineOrAllPixelsCornersIncluded) {
  screen.DrawLine(30, 20, 10, 5, 4, kSolidStyle, LineKind::kOutline);
  EXPECT_EQ(BoundsOf(4), (Rect{10, 5, 30, 20}));
  EXPECT_EQ(PixelsOf(4).size(), static_cast<std::size_t>(2 * 21 + 2 * 14));
  EXPECT_EQ(At(20, 12), 0);

  screen.DrawLine(100, 200, 110, 204, 6, 0x0001,
                  LineKind::kFilledBox);  // the style does not thin a fill
  EXPECT_EQ(PixelsOf(6).size(), static_cast<std::size_t>(11 * 5));
  EXPECT_EQ(BoundsOf(6), (Rect{100, 200, 110, 204}));

  // Degenerate outlines are single lines, each pixel once.
  screen.ClearScreen();
  screen.DrawLine(5, 5, 5, 9, 7, 0xAAAA, LineKind::kOutline);
  EXPECT_EQ(PixelsOf(7), (std::set<std::pair<int, int>>{{5, 5}, {5, 7}, {5, 9}}));

  // A huge filled box covers the screen (and does not take its full size).
  screen.DrawLine(-32768, -32768, 32767, 32767, 9, kSolidStyle, LineKind::kFilledBox);
  EXPECT_EQ(PixelsOf(9).size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
}

// --- circles ---------------------------------------------------------------

TEST_F(ScreenTest, CircleExtentsAcrossAndDown) {
  struct Case {
    float radius;
    Rect bounds;
  };
  const std::vector<Case> cases = {
      {75, {26, 15, 176, 125}},        {72, {29, 17, 173, 123}},
      {69, {32, 20, 170, 120}},        {69.13f, {32, 20, 170, 120}},
      {3.1363637f, {98, 68, 104, 72}}, {2.3522727f, {99, 69, 103, 71}},
      {1, {100, 69, 102, 71}},         {0, {101, 70, 101, 70}},
      {2.5f, {99, 69, 103, 71}},
  };
  for (const Case& c : cases) {
    screen.ClearScreen();
    screen.DrawCircle(101, 70, c.radius, 3);
    EXPECT_EQ(BoundsOf(3), c.bounds) << c.radius;
    EXPECT_EQ(screen.Pen(), (PenPosition{101, 70, 128, 128}));
  }
}

TEST_F(ScreenTest, EveryCircleIsClosedSymmetricThinAndClearOfTheNextButTwo) {
  Screen larger(font);
  for (int r = 1; r <= 160; ++r) {
    screen.ClearScreen();
    larger.ClearScreen();
    screen.DrawCircle(320, 175, static_cast<float>(r), 4);
    larger.DrawCircle(320, 175, static_cast<float>(r + 3), 4);
    const Rect area{320 - r - 4, 175 - r - 4, 320 + r + 4, 175 + r + 4};
    const auto outline = PixelsIn(screen, 4, area.intersected(kScreenRect));
    const int ry = static_cast<int>(std::nearbyint(r * 187.0 / 256.0));
    Rect bounds;
    for (const auto& [x, y] : outline) bounds = bounds.united(Rect{x, y, x, y});
    ASSERT_EQ(bounds, (Rect{320 - r, 175 - ry, 320 + r, 175 + ry})) << r;
    for (const auto& [x, y] : outline) {
      ASSERT_TRUE(outline.count({640 - x, y}) && outline.count({x, 350 - y})) << r;
      // Thin: no 2 x 2 block of outline pixels.
      ASSERT_FALSE(outline.count({x + 1, y}) && outline.count({x, y + 1}) &&
                   outline.count({x + 1, y + 1}))
          << r << " at " << x << "," << y;
    }
    if (r + 3 <= 150) {  // the larger one still on the screen
      ASSERT_FALSE(Touch(outline, PixelsIn(larger, 4, area.intersected(kScreenRect)))) << r;
    }
    // Closed: a four-neighbour fill from the centre stays inside.
    screen.FloodFill(320, 175, 2, 4);
    ASSERT_EQ(At(0, 0), 0) << r;
    const auto inside = PixelsIn(screen, 2, area.intersected(kScreenRect));
    ASSERT_FALSE(inside.empty()) << r;
    for (const auto& [x, y] : inside) {
      ASSERT_TRUE(x > 320 - r && x < 320 + r && y > 175 - ry && y < 175 + ry) << r;
    }
  }
}

TEST_F(ScreenTest, CirclesAreClippedAtTheScreenEdge) {
  screen.DrawCircle(0, 0, 50, 5);
  EXPECT_EQ(BoundsOf(5), (Rect{0, 0, 50, 37}));
  screen.DrawCircle(-1000, -1000, 32767, 6);  // arcs wholly off the screen
  EXPECT_TRUE(PixelsOf(6).empty());
}

// The dial: a blue disc inside two red rims with a ring of colour 0 between
// them. Every ray from the centre must cross red, black, red in that order.
TEST_F(ScreenTest, TheTwoRimsNeverTouchAndLeaveAClosedRingBetweenThem) {
  screen.DrawCircle(101, 70, 69, 1);
  screen.DrawCircle(101, 70, 72, 4);
  screen.FloodFill(101, 70, 1, 4);
  screen.DrawCircle(101, 70, 75, 4);

  for (int step = 0; step < 3600; ++step) {
    // Off the exact diagonals, so no ray passes through a pixel corner.
    const double t = (step + 0.37) * (2 * 3.14159265358979 / 3600);
    std::vector<std::uint8_t> runs;
    for (const Point p : PixelsAlongRay(101, 70, t, 90)) {
      if (runs.empty() || runs.back() != At(p.x, p.y)) runs.push_back(At(p.x, p.y));
    }
    ASSERT_EQ(runs, (std::vector<std::uint8_t>{1, 4, 0, 4, 0})) << "ray " << step;
  }

  // Stronger: no pixel of the inner rim is an 8-neighbour of the outer rim.
  Screen inner(font), outer(font);
  inner.DrawCircle(101, 70, 72, 4);
  outer.DrawCircle(101, 70, 75, 4);
  const Rect area{0, 0, 210, 150};
  EXPECT_FALSE(Touch(PixelsIn(inner, 4, area), PixelsIn(outer, 4, area)));
}

// --- flood fill ------------------------------------------------------------

TEST_F(ScreenTest, FillNeverCrossesADiagonalStep) {
  screen.DrawLine(0, 0, 349, 349, 4, kSolidStyle, LineKind::kLine);  // pure diagonal steps
  screen.FloodFill(400, 10, 2, 4);
  EXPECT_EQ(At(10, 300), 0);
  EXPECT_EQ(At(11, 10), 2);
  EXPECT_EQ(At(639, 349), 2);
  // Exactly the pixels on the upper-right side.
  std::size_t above = 0;
  for (int y = 0; y < kScreenHeight; ++y) above += static_cast<std::size_t>(kScreenWidth - 1 - y);
  EXPECT_EQ(PixelsOf(2).size(), above);
}

TEST_F(ScreenTest, FillPassesThroughPixelsAlreadyInThePaintColour) {
  screen.DrawLine(10, 10, 100, 60, 4, kSolidStyle, LineKind::kOutline);  // border box
  screen.DrawLine(50, 11, 50, 59, 1, kSolidStyle, LineKind::kLine);  // a wall in the paint colour
  screen.DrawCircle(30, 30, 8, 1);                                   // and a ring in it
  screen.FloodFill(20, 20, 1, 4);
  for (int y = 11; y <= 59; ++y)
    for (int x = 11; x <= 99; ++x) ASSERT_EQ(At(x, y), 1) << x << "," << y;
  EXPECT_EQ(At(9, 9), 0);
  EXPECT_EQ(At(101, 61), 0);
  EXPECT_EQ(screen.DrawingColour(), 1);
}

TEST_F(ScreenTest, FillWithoutBorderStopsAtThePaintColour) {
  screen.DrawLine(10, 10, 40, 30, 3, kSolidStyle, LineKind::kOutline);
  screen.PlotPoint(20, 20, 5);  // another colour inside is painted over
  screen.FloodFill(15, 15, 3);
  EXPECT_EQ(At(20, 20), 3);
  EXPECT_EQ(BoundsOf(3), (Rect{10, 10, 40, 30}));
  EXPECT_EQ(PixelsOf(3).size(), static_cast<std::size_t>(31 * 21));
}

TEST_F(ScreenTest, FillFromABorderPixelOrOffTheScreenDoesNothing) {
  screen.DrawLine(10, 10, 40, 30, 3, kSolidStyle, LineKind::kOutline);
  const Framebuffer before = screen.Frame();
  (void)screen.TakeDirty();
  screen.FloodFill(10, 20, 6, 3);
  screen.FloodFill(-1, 20, 6, 3);
  screen.FloodFill(640, 20, 6);
  EXPECT_TRUE(screen.Frame() == before);
  EXPECT_FALSE(screen.IsDirty());
}

TEST_F(ScreenTest, FillCoversAWholeMazeWithoutRecursing) {
  // A serpentine corridor one pixel wide through the whole screen: the
  // worst case for a recursive fill.
  for (int y = 1; y < kScreenHeight; y += 2) {
    const int gap = (y / 2) % 2 == 0 ? kScreenWidth - 1 : 0;
    screen.DrawLine(0, y, 639, y, 4, kSolidStyle, LineKind::kLine);
    screen.PlotPoint(gap, y, 0);
  }
  screen.FloodFill(0, 0, 2, 4);
  EXPECT_EQ(PixelsOf(2).size() + PixelsOf(4).size(),
            static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  EXPECT_EQ(At(0, 348), 2);
}

TEST_F(ScreenTest, FaceMarkerAndHubFillsStayInsideTheirOutlines) {
  // A white dot in a black outline on the blue face, and the black hub in a
  // white one: each fill covers only its interior.
  screen.DrawLine(0, 0, 639, 349, 1, kSolidStyle, LineKind::kFilledBox);
  screen.DrawCircle(101, 21.079546f, 3.1363637f, 0);
  const std::size_t dot_outline = PixelsOf(0).size();
  screen.FloodFill(101, 21.079546f, 15, 0);
  EXPECT_EQ(BoundsOf(15), (Rect{99, 20, 103, 22}));
  screen.DrawCircle(101, 70, 2.3522727f, 15);
  // The hub's inside, counted on the drawn outline: on each of its rows, the
  // pixels between its leftmost and rightmost white ones that are not white.
  std::size_t hub_inside = 0;
  for (int y = 60; y < 80; ++y) {
    int left = kScreenWidth;
    int right = -1;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (At(x, y) == 15) left = std::min(left, x), right = std::max(right, x);
    }
    for (int x = left + 1; x < right; ++x) hub_inside += At(x, y) != 15;
  }
  ASSERT_GT(hub_inside, 0U);
  screen.FloodFill(101, 70, 0, 15);
  // The dot's fill left its outline whole, the hub's filled just its inside.
  EXPECT_EQ(PixelsOf(0).size(), dot_outline + hub_inside);
  EXPECT_EQ(At(100, 70), 0);
  EXPECT_EQ(At(101, 70), 0);
  EXPECT_EQ(At(102, 70), 0);
}

// --- capture and put -------------------------------------------------------

TEST_F(ScreenTest, CaptureTakesTheRectangleCornersIncluded) {
  for (int i = 0; i < 16; ++i) screen.PlotPoint(10 + i, 20 + i % 3, i);
  screen.PlotPoint(10, 20, 9);
  screen.PlotPoint(50, 60, 11);
  ImageBuffer image;
  screen.CaptureImage(10, 20, 50, 60, image);
  ASSERT_EQ(image.width, 41);
  ASSERT_EQ(image.height, 41);
  ASSERT_EQ(image.pixels.size(), 41U * 41U);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) ASSERT_EQ(image.at(x, y), At(10 + x, 20 + y));
  EXPECT_EQ(image.at(0, 0), 9);
  EXPECT_EQ(image.at(40, 40), 11);

  screen.CaptureImage(639, 349, 639, 349, image);
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.height, 1);
}

TEST_F(ScreenTest, PutWithExclusiveOrTwiceRestoresTheScreen) {
  // A picture with every colour, and a busy background.
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) screen.PlotPoint(x, y, (x * 3 + y) % 16);
  ImageBuffer image;
  screen.CaptureImage(0, 0, 40, 40, image);
  for (int y = 100; y < 300; ++y)
    screen.DrawLine(0, y, 639, y, y % 16, kSolidStyle, LineKind::kLine);

  // Onto itself: the rectangle turns to 0, corners included.
  screen.PutImage(0, 0, image, PutAction::kXor);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) ASSERT_EQ(At(x, y), 0);

  const Framebuffer before = screen.Frame();
  const std::vector<Point> places = {{120, 110}, {130, 125}, {599, 309}, {120, 110}};
  for (const Point p : places) screen.PutImage(p.x, p.y, image, PutAction::kXor);
  EXPECT_FALSE(screen.Frame() == before);
  ASSERT_NE(image.at(1, 1), 0);
  EXPECT_EQ(At(600, 310), image.at(1, 1) ^ before.at(600, 310));
  for (auto it = places.rbegin(); it != places.rend(); ++it)
    screen.PutImage(it->x, it->y, image, PutAction::kXor);
  EXPECT_TRUE(screen.Frame() == before);
}

// --- dirty region ----------------------------------------------------------

TEST_F(ScreenTest, DirtyRegionGrowsWithEveryChangedPixelAndIsTakenOnce) {
  (void)screen.TakeDirty();
  screen.PlotPoint(5, 7, 2);
  screen.PlotPoint(30, 3, 2);
  EXPECT_EQ(screen.TakeDirty(), (Rect{5, 3, 30, 7}));
  EXPECT_FALSE(screen.IsDirty());
  EXPECT_TRUE(screen.TakeDirty().empty());

  screen.PlotPoint(5, 7, 2);  // already that colour: no change
  EXPECT_FALSE(screen.IsDirty());

  screen.MoveCursor(2, 3);
  screen.PrintText("W", false);  // the glyph rows are non-zero in this font
  const Rect cell = screen.TakeDirty();
  EXPECT_FALSE(cell.empty());
  EXPECT_TRUE(Rect(16, 14, 23, 27).united(cell) == (Rect{16, 14, 23, 27}));

  screen.DrawCircle(300, 200, 40, 9);
  EXPECT_EQ(screen.TakeDirty(), (Rect{260, 171, 340, 229}));

  screen.ClearScreen();
  EXPECT_EQ(screen.TakeDirty(), (Rect{5, 3, 340, 229}));
  screen.ClearScreen();
  EXPECT_FALSE(screen.IsDirty());
}

}  // namespace
}  // namespace velm
