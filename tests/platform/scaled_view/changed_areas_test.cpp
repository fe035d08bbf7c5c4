// Where two frames differ, as the rectangles a present sends: every changed
// pixel is covered, nothing outside the given area is, and the clock's
// second hand and readouts come out as separate rectangles.
#include "platform/scaled_view/changed_areas.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velm {
namespace {

struct Case {
  const char* name;
  std::vector<std::pair<int, int>> changed;  // pixels set to colour 1 in `after`
  Rect area;
  std::vector<Rect> expected;
};

TEST(ChangedAreas, Table) {
  const std::vector<Case> cases = {
      {"nothing changed", {}, kScreenRect, {}},
      {"one pixel: its tile", {{20, 20}}, kScreenRect, {{16, 14, 31, 27}}},
      {"a tile clipped to the area", {{20, 20}}, {18, 19, 40, 30}, {{18, 19, 31, 27}}},
      {"a change outside the area is not looked at", {{200, 200}}, {0, 0, 99, 99}, {}},
      {"two tiles side by side: one run", {{20, 20}, {40, 20}}, kScreenRect, {{16, 14, 47, 27}}},
      {"a gap of one tile: two runs",
       {{20, 20}, {52, 20}},
       kScreenRect,
       {{16, 14, 31, 27}, {48, 14, 63, 27}}},
      {"the same columns on the next tile row: taller",
       {{20, 20}, {20, 30}},
       kScreenRect,
       {{16, 14, 31, 41}}},
      {"other columns below: a new rectangle",
       {{20, 20}, {40, 30}},
       kScreenRect,
       {{16, 14, 31, 27}, {32, 28, 47, 41}}},
      {"hand and readout: apart",
       {{70, 60}, {300, 20}},
       kScreenRect,
       {{288, 14, 303, 27}, {64, 56, 79, 69}}},
      {"the last pixel of the screen", {{639, 349}}, kScreenRect, {{624, 336, 639, 349}}},
  };
  for (const Case& c : cases) {
    Framebuffer before;
    Framebuffer after;
    for (auto [x, y] : c.changed) after.set(x, y, 1);
    EXPECT_EQ(ChangedAreas(before, after, c.area), c.expected) << c.name;
  }
}

TEST(ChangedAreas, ScatteredChangesGiveOneBoundingRectangle) {
  Framebuffer before;
  Framebuffer after;
  // Ten tiles on a diagonal: ten rectangles would be too many.
  for (int i = 0; i < 10; ++i) after.set(i * 40, i * 30, 7);
  EXPECT_EQ(ChangedAreas(before, after, kScreenRect), (std::vector<Rect>{{0, 0, 367, 279}}));
}

// Whatever changed, copying just the rectangles makes the frames equal.
TEST(ChangedAreas, CopyingTheRectanglesMakesTheFramesEqual) {
  Framebuffer before;
  Framebuffer after;
  std::uint32_t seed = 12345;
  for (int round = 0; round < 50; ++round) {
    const int changes = 1 + round % 12;
    for (int i = 0; i < changes; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>((seed >> 8) % kScreenWidth);
      const int y = static_cast<int>((seed >> 20) % kScreenHeight);
      after.set(x, y, static_cast<std::uint8_t>(1 + (seed & 14)));
    }
    for (const Rect& r : ChangedAreas(before, after, kScreenRect)) before.CopyFrom(after, r);
    ASSERT_EQ(before, after) << "round " << round;
  }
}

}  // namespace
}  // namespace velm
