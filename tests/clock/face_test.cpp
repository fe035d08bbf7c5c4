// The clock face: its geometry, the regions of the dial (disc, rims, the ring
// between them), the markers with their ticks, the numerals, and the state
// that DrawFace leaves for the hands.
#include "clock/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "clock_rig.h"

namespace velm::test {
namespace {

// The clock corner: text rows 1-10, columns 1-25.
constexpr Rect kCorner{0, 0, 199, 139};
constexpr int kRim = 4;
constexpr int kTick = 13;  // the ticks cross the rims, so they bound regions too

TEST(ClockFace, GeometryFollowsItsRules) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  const ClockGeometry& g = rig.geometry();
  struct Real {
    const char* name;
    float value;
    float expected;
  };
  for (const Real& r :
       {Real{"face_radius", g.face_radius, 69},  // 69.13 floored
                                                 // The design's rules, in single precision:
                                                 // FaceRadius / 22, and CentreY - (SecondLength +
                                                 // MarkerRadius x 1.25).
        {"marker_radius", g.marker_radius, 69.0f / 22.0f},
        {"top_marker_y", g.top_marker_y, 70.0f - (45.0f + 69.0f / 22.0f * 1.25f)}}) {
    EXPECT_FLOAT_EQ(r.value, r.expected) << r.name;
  }
  struct Whole {
    const char* name;
    int value;
    int expected;
  };
  for (const Whole& w : {Whole{"hour_length", g.hour_length, 36},
                         {"minute_length", g.minute_length, 43},
                         {"second_length", g.second_length, 45},
                         {"second_tail", g.second_tail, 11},
                         {"hand_tail", g.hand_tail, 6},  // 5.5 to the even 6
                         {"centre_x", g.centre_x, 101},
                         {"centre_y", g.centre_y, 70},
                         {"face_colour", g.face_colour, 1},
                         {"hour_colour", g.hour_colour, 2},
                         {"minute_colour", g.minute_colour, 13},
                         {"second_colour", g.second_colour, 12},
                         {"black", g.black, 0},
                         {"white", g.white, 15}}) {
    EXPECT_EQ(w.value, w.expected) << w.name;
  }
}

TEST(ClockFace, LeavesThePenAtTheCentreAndTheTextColourMagenta) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  EXPECT_EQ(rig.screen().Pen(), (PenPosition{101, 70, 128, 128}));
  EXPECT_EQ(rig.screen().TextColour(), 5);
  EXPECT_EQ(rig.screen().DrawingColour(), 1);
}

// A four-neighbour region of pixels that are neither rim nor tick, grown from
// a seed inside the corner.
struct Region {
  std::vector<bool> in = std::vector<bool>(kCorner.width() * kCorner.height(), false);
  [[nodiscard]] bool has(int x, int y) const {
    return kCorner.contains({x, y}) && in[y * kCorner.width() + x];
  }
};

Region GrowFrom(const ClockRig& rig, Point seed) {
  Region r;
  std::vector<Point> todo{seed};
  while (!todo.empty()) {
    const Point p = todo.back();
    todo.pop_back();
    if (!kCorner.contains(p) || r.has(p.x, p.y)) continue;
    if (rig.at(p.x, p.y) == kRim || rig.at(p.x, p.y) == kTick) continue;
    r.in[p.y * kCorner.width() + p.x] = true;
    for (Point n : {Point{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}}) {
      todo.push_back(n);
    }
  }
  return r;
}

// The rim pixels that touch `region`, as a bounding box.
Rect RimAround(const ClockRig& rig, const Region& region) {
  Rect box;
  for (int y = kCorner.y1; y <= kCorner.y2; ++y) {
    for (int x = kCorner.x1; x <= kCorner.x2; ++x) {
      if (rig.at(x, y) != kRim) continue;
      if (region.has(x + 1, y) || region.has(x - 1, y) || region.has(x, y + 1) ||
          region.has(x, y - 1)) {
        box = box.united({x, y, x, y});
      }
    }
  }
  return box;
}

TEST(ClockFace, RimsEncloseTheDiscAndLeaveABlackRingBetweenThem) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  const Region outside = GrowFrom(rig, {0, 0});
  const Region disc = GrowFrom(rig, {101, 70});

  ASSERT_FALSE(outside.has(101, 70)) << "the rims do not close";
  EXPECT_EQ(RimAround(rig, outside), (Rect{26, 15, 176, 125})) << "outer rim";
  EXPECT_EQ(RimAround(rig, disc), (Rect{29, 17, 173, 123})) << "inner rim";

  int ring_pixels = 0;
  int tick_pixels = 0;
  for (int y = kCorner.y1; y <= kCorner.y2; ++y) {
    for (int x = kCorner.x1; x <= kCorner.x2; ++x) {
      const std::uint8_t c = rig.at(x, y);
      if (c == kTick) {
        ++tick_pixels;
      } else if (disc.has(x, y)) {
        // Blue disc and markers (black outline, white dot).
        EXPECT_TRUE(c == 1 || c == 0 || c == 15) << x << "," << y << " is " << +c;
      } else if (outside.has(x, y)) {
        EXPECT_TRUE(c == 0 || c == 5) << x << "," << y << " is " << +c;
      } else if (c != kRim) {
        // Between the rims: the screen's black; no fill leaked in.
        EXPECT_EQ(c, 0) << x << "," << y;
        ++ring_pixels;
      }
    }
  }
  EXPECT_EQ(tick_pixels, 4 * 7);
  EXPECT_GT(ring_pixels, 300);  // a ring all round, not a few stray pixels
  for (Point p : {Point{27, 70}, {175, 70}, {100, 16}, {100, 124}}) {
    EXPECT_EQ(rig.at(p.x, p.y), 0) << p.x << "," << p.y;
    EXPECT_FALSE(disc.has(p.x, p.y) || outside.has(p.x, p.y)) << p.x << "," << p.y;
  }
  // The fill went through the blue circle up to the inner rim.
  for (Point p : {Point{30, 69}, {30, 71}, {172, 69}, {100, 18}, {100, 122}, {60, 70}}) {
    EXPECT_EQ(rig.at(p.x, p.y), 1) << p.x << "," << p.y;
  }
}

TEST(ClockFace, MarkersAreWhiteDotsWithLightMagentaTicksOutward) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  struct Marker {
    Point centre;
    Point outward;  // one pixel step towards the tick
    Point tick_end;
    Point outline;  // the dot's outline opposite the tick
  };
  for (const Marker& m : {Marker{{101, 21}, {0, -1}, {101, 15}, {101, 23}},
                          {{34, 70}, {-1, 0}, {28, 70}, {37, 70}},
                          {{101, 118}, {0, 1}, {101, 124}, {101, 116}},
                          {{168, 70}, {1, 0}, {174, 70}, {165, 70}}}) {
    SCOPED_TRACE(testing::Message() << "marker at " << m.centre.x << "," << m.centre.y);
    for (int i = 0; i <= 6; ++i) {
      EXPECT_EQ(rig.at(m.centre.x + i * m.outward.x, m.centre.y + i * m.outward.y), 13) << i;
    }
    EXPECT_EQ(m.centre.x + 6 * m.outward.x, m.tick_end.x);
    EXPECT_EQ(m.centre.y + 6 * m.outward.y, m.tick_end.y);
    // The tick stops after 6: the next pixel outward is the rim or beyond.
    EXPECT_NE(rig.at(m.tick_end.x + m.outward.x, m.tick_end.y + m.outward.y), 13);
    EXPECT_EQ(rig.at(m.centre.x - m.outward.x, m.centre.y - m.outward.y), 15) << "white dot";
    EXPECT_EQ(rig.at(m.outline.x, m.outline.y), 0) << "black outline";
    // Just inside the outline on the other axis: white, and beyond it blue.
    const Point side{m.outward.y, m.outward.x};
    EXPECT_EQ(rig.at(m.centre.x + side.x, m.centre.y + side.y), 15);
    EXPECT_EQ(rig.at(m.centre.x + 4 * side.x, m.centre.y + 4 * side.y), 1);
  }
  // The top tick ends on the outer rim, the others in the ring.
  EXPECT_EQ(rig.at(101, 14), 0);
}

TEST(ClockFace, NumeralsStandInTheirCellsOutsideTheOuterRim) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  const Region outside = GrowFrom(rig, {0, 0});
  struct Numeral {
    int row;
    int column;
    const char* text;
  };
  for (const Numeral& n : {Numeral{6, 2, "9"}, {6, 24, "3"}, {10, 13, "6"}, {1, 13, "12"}}) {
    EXPECT_TRUE(rig.TextShows(n.row, n.column, n.text, 5)) << n.text;
    const int len = static_cast<int>(std::char_traits<char>::length(n.text));
    for (int y = (n.row - 1) * 14; y < n.row * 14; ++y) {
      for (int x = (n.column - 1) * 8; x < (n.column - 1 + len) * 8; ++x) {
        ASSERT_TRUE(outside.has(x, y)) << n.text << " cell pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace velm::test
