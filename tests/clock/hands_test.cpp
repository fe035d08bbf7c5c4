// The clock hands: where each hand's macros end, the rounding of the angle by
// the macro, erasing by redrawing in the face colour, which hand stays on top
// when the second hand lies on another, and the hour value 24.
#include "clock/hands.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "clock_rig.h"
#include "support/hand_ends.h"
#include "support/test_font.h"

namespace velm::test {
namespace {

constexpr Point kCentre{101, 70};

void RunHand(Screen& screen, const HandMacros& macros, std::string_view name, const float& angle) {
  const std::array<MacroVariable, 1> vars{{{name, &angle}}};
  screen.RunDrawMacro(macros.colour, vars);
  screen.RunDrawMacro(macros.stroke, vars);
  screen.RunDrawMacro(macros.tail, vars);
}

// The pixels one hand covers, drawn alone on a blank screen from the centre.
std::vector<Point> HandPixels(const Font& font, float angle, std::int16_t length,
                              std::int16_t tail) {
  Screen screen(font);
  screen.SetScreenMode(9);
  screen.PlotPoint(kCentre.x, kCentre.y, 0);
  RunHand(screen, MakeHandMacros(15, length, tail, "A"), "A", angle);
  std::vector<Point> pixels;
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (screen.Frame().at(x, y) != 0) pixels.push_back({x, y});
    }
  }
  return pixels;
}

TEST(HandMacros, DrawInTheirColourAlongTheAngleVariableTheyNameAndLeaveThePenAtTheCentre) {
  // Two angles in the variables; the macros made for "HourAngle" follow that
  // one only, in colour 2, and their N moves keep the pen.
  const float hour = 270;
  const float other = 0;
  const std::array<MacroVariable, 2> vars{{{"OtherAngle", &other}, {"HourAngle", &hour}}};
  const HandMacros m = MakeHandMacros(kGreen, 36, 6, "HourAngle");
  Screen screen(Font::FromGlyphs({}));
  screen.SetScreenMode(9);
  screen.PlotPoint(kCentre.x, kCentre.y, 0);
  for (const std::string& macro : {m.colour, m.stroke, m.tail}) screen.RunDrawMacro(macro, vars);
  EXPECT_EQ(screen.Frame().at(150, 70), 2);  // the tip at 270 degrees (kHandEnds)
  EXPECT_EQ(screen.Frame().at(93, 70), 2);   // the tail, the other way
  EXPECT_EQ(screen.Frame().at(101, 34), 0);  // nothing towards the other variable's angle
  EXPECT_EQ(screen.Pen(), (PenPosition{kCentre.x, kCentre.y, 128, 128}));
}

TEST(HandMacros, EndAtTheTipAndTailPixelsWorkedOutForEveryHand) {
  struct Hand {
    const char* name;
    int colour;
    std::int16_t length, tail;
    Point HandEnds::*tip;
    Point HandEnds::*tail_end;
  };
  const Hand hands[] = {{"hour", 2, 36, 6, &HandEnds::hour_tip, &HandEnds::tail6},
                        {"minute", 13, 43, 6, &HandEnds::minute_tip, &HandEnds::tail6},
                        {"second", 12, 45, 11, &HandEnds::second_tip, &HandEnds::tail11}};
  const Font& font = test::TestFont();
  for (const HandEnds& c : kHandEnds) {
    for (const Hand& h : hands) {
      SCOPED_TRACE(testing::Message() << h.name << " hand at " << c.angle);
      Screen screen(font);
      screen.SetScreenMode(9);
      screen.PlotPoint(kCentre.x, kCentre.y, 0);  // the pen where the face leaves it
      const float angle = c.angle;
      RunHand(screen, MakeHandMacros(h.colour, h.length, h.tail, "Angle"), "Angle", angle);
      const Point tip = c.*h.tip;
      const Point tail = c.*h.tail_end;
      EXPECT_EQ(screen.Frame().at(tip.x, tip.y), h.colour) << "tip";
      EXPECT_EQ(screen.Frame().at(tail.x, tail.y), h.colour) << "tail";
      EXPECT_EQ(screen.Frame().at(kCentre.x, kCentre.y), h.colour) << "centre";
      // Tip and tail are the ends: every drawn pixel lies between them.
      Rect drawn;
      for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 200; ++x) {
          if (screen.Frame().at(x, y) != 0) drawn = drawn.united({x, y, x, y});
        }
      }
      EXPECT_EQ(drawn, (Rect{std::min(tip.x, tail.x), std::min(tip.y, tail.y),
                             std::max(tip.x, tail.x), std::max(tip.y, tail.y)}));
      EXPECT_EQ(screen.Pen(), (PenPosition{kCentre.x, kCentre.y, 128, 128}));
    }
  }
}

TEST(HandMacros, TheMacroRoundsTheAngleHalvesToEven) {
  const Font& font = test::TestFont();
  EXPECT_EQ(HandPixels(font, 329.5f, 36, 6), HandPixels(font, 330, 36, 6));
  EXPECT_EQ(HandPixels(font, 328.5f, 36, 6), HandPixels(font, 328, 36, 6));
  EXPECT_NE(HandPixels(font, 328.5f, 36, 6), HandPixels(font, 329, 36, 6));
  EXPECT_EQ(HandPixels(font, -360, 36, 6), HandPixels(font, 0, 36, 6));
  EXPECT_EQ(HandPixels(font, -90, 36, 6), HandPixels(font, 270, 36, 6));
}

TEST(ClockHands, HourHandStandsAtItsAngleAsTheMacroRoundsIt) {
  struct Case {
    float hour, minute;
    float drawn_at;  // the whole degree the macro turns to
  };
  for (const Case& c : {Case{1, 1, 330},  // 329.5, halves to even
                        Case{1, 3, 328},  // 328.5
                        Case{1, 5, 328},  // 327.5: here 327 would draw other pixels
                        Case{12, 7, -4},  // -3.5
                        Case{10, 8, 56}, Case{15, 45, -112},  // -112.5
                        Case{24, 0, 0}}) {                    // -360
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
    ClockRig rig;
    rig.clock.face().DrawFace();
    rig.time.hour_value = c.hour;
    rig.time.minute_value = c.minute;
    // The first drawing erases both hands straight up, across the new hour
    // hand; the second, as in every later pass, erases at the same angles.
    rig.DrawHourMinuteHands();
    rig.DrawHourMinuteHands();
    const ClockGeometry& g = rig.geometry();
    const auto minute =
        HandPixels(rig.font, rig.hands().MinuteAngle(), g.minute_length, g.hand_tail);
    std::vector<Point> expected;
    for (Point p : HandPixels(rig.font, c.drawn_at, g.hour_length, g.hand_tail)) {
      if (std::find(minute.begin(), minute.end(), p) == minute.end()) expected.push_back(p);
    }
    std::vector<Point> green;
    for (int y = 0; y < 140; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (rig.at(x, y) == 2) green.push_back({x, y});
      }
    }
    EXPECT_EQ(green, expected);
  }
}

TEST(ClockHands, ErasingInTheFaceColourRestoresThePlainFace) {
  ClockRig rig;
  rig.clock.face().DrawFace();
  const Framebuffer plain = rig.screen().Frame();
  const ClockGeometry& g = rig.geometry();
  for (float angle : {360.0f, 0.0f, 6.0f, 330.0f, 329.5f, 328.5f, 56.0f, 52.5f, 187.5f, -90.0f,
                      -172.5f, -360.0f}) {
    for (auto [length, tail] : {std::pair{g.hour_length, g.hand_tail},
                                {g.minute_length, g.hand_tail},
                                {g.second_length, g.second_tail}}) {
      RunHand(rig.screen(), MakeHandMacros(g.second_colour, length, tail, "A"), "A", angle);
      ASSERT_NE(rig.screen().Frame(), plain);
      RunHand(rig.screen(), MakeHandMacros(g.face_colour, length, tail, "A"), "A", angle);
      ASSERT_EQ(rig.screen().Frame(), plain) << "angle " << angle << " length " << length;
    }
  }
}

// The driver's order for the second at `t`: the pass of the second before,
// the tick's DrawSecondHand at `t`, the next pass, then the tick's
// DrawSecondHand once more (after which the check is made).
void RunUpToSecondHandAt(ClockRig& rig) {
  rig.clock.face().DrawFace();
  rig.UpdateAllHands();
  rig.Advance(kSec);
  rig.DrawSecondHand();
  rig.UpdateAllHands();
  rig.DrawSecondHand();
}

bool InHub(Point p) { return p.x >= 99 && p.x <= 103 && p.y >= 69 && p.y <= 71; }

TEST(ClockHands, TheMinuteOrHourHandStaysOnTopOfTheSecondHandExceptInTheAfternoon) {
  enum class Top { kMinute, kHour, kSecond };
  struct Case {
    int h, m, s;
    Top top;           // which hand is whole where it meets the second hand
    float hour_angle;  // as the hands compute it
  };
  for (const Case& c :
       {Case{10, 8, 8, Top::kMinute, 56},  // seconds equal minutes
        Case{10, 45, 45, Top::kMinute, 37.5f}, Case{15, 45, 45, Top::kMinute, -112.5f},
        Case{10, 8, 51, Top::kHour, 56},  // second at 54, hour at 56
        Case{3, 0, 15, Top::kHour, 270},
        Case{15, 0, 15, Top::kSecond, -90}}) {  // 270 on the dial, but -90
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    ClockRig rig(At(c.h, c.m, c.s) - kSec);
    RunUpToSecondHandAt(rig);
    ASSERT_FLOAT_EQ(rig.hands().HourAngle(), c.hour_angle);
    const ClockGeometry& g = rig.geometry();
    const float minute_angle = 360.0f - 6.0f * static_cast<float>(c.m);
    const float second_angle = 360.0f - 6.0f * static_cast<float>(c.s);
    const auto minute = HandPixels(rig.font, minute_angle, g.minute_length, g.hand_tail);
    const auto hour = HandPixels(rig.font, c.hour_angle, g.hour_length, g.hand_tail);
    const auto second = HandPixels(rig.font, second_angle, g.second_length, g.second_tail);
    const auto on = [](const std::vector<Point>& hand, Point p) {
      return std::find(hand.begin(), hand.end(), p) != hand.end();
    };
    int shared = 0;
    // The hand whose pixels the second hand shares: the minute hand, or the
    // hour hand (whose pixels under the minute hand are the minute hand's).
    const auto& lower = c.top == Top::kMinute ? minute : hour;
    for (Point p : lower) {
      if (InHub(p) || !on(second, p)) continue;
      if (&lower == &hour && on(minute, p)) continue;  // the minute hand covers the hour hand
      ++shared;
      const int expected = c.top == Top::kMinute ? 13 : c.top == Top::kHour ? 2 : 12;
      EXPECT_EQ(rig.at(p.x, p.y), expected) << p.x << "," << p.y;
    }
    EXPECT_GT(shared, 5) << "the hands should share pixels";
  }
}

TEST(ClockHands, ErasingTheSecondHandFromAnotherHandDrawsThatHandAgain) {
  struct Case {
    int h, m, s;  // the second hand moves on from s - 1 to s
    bool minute;  // it leaves the minute hand, else the hour hand
  };
  for (const Case& c : {Case{10, 8, 9, true},      // from 8, on the minute hand at 312
                        Case{10, 8, 52, false},    // from 51 (54 degrees), hour hand at 56
                        Case{3, 0, 16, false}}) {  // from 15, on the hour hand at 270
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    ClockRig rig(At(c.h, c.m, c.s) - kSec);
    rig.clock.face().DrawFace();
    rig.UpdateAllHands();
    rig.Advance(kSec);
    rig.DrawSecondHand();
    const ClockGeometry& g = rig.geometry();
    const float minute_angle = 360.0f - 6.0f * static_cast<float>(c.m);
    const auto minute = HandPixels(rig.font, minute_angle, g.minute_length, g.hand_tail);
    const auto hour = HandPixels(rig.font, rig.hands().HourAngle(), g.hour_length, g.hand_tail);
    const auto second =
        HandPixels(rig.font, rig.hands().SecondAngle(), g.second_length, g.second_tail);
    const auto on = [](const std::vector<Point>& hand, Point p) {
      return std::find(hand.begin(), hand.end(), p) != hand.end();
    };
    int checked = 0;
    for (Point p : c.minute ? minute : hour) {
      if (InHub(p) || on(second, p) || (!c.minute && on(minute, p))) continue;
      ++checked;
      EXPECT_EQ(rig.at(p.x, p.y), c.minute ? 13 : 2) << p.x << "," << p.y;
    }
    EXPECT_GT(checked, 30);
  }
}

TEST(ClockHands, TheFirstSecondHandOfARunRedrawsNoOtherHand) {
  // Hour and minute angles are still 0 and the second angle 6-360: no test holds.
  ClockRig rig(At(10, 0, 0));
  rig.clock.face().DrawFace();
  rig.DrawSecondHand();
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 200; ++x) {
      ASSERT_NE(rig.at(x, y), 2) << "hour hand pixel at " << x << "," << y;
    }
  }
  EXPECT_EQ(rig.at(101, 25), 12);  // the second hand, straight up
  EXPECT_EQ(rig.at(101, 70), 0);   // the hub's black centre
  EXPECT_EQ(rig.at(103, 70), 15);  // its white ring
  EXPECT_EQ(rig.screen().Pen(), (PenPosition{101, 70, 128, 128}));
}

TEST(ClockHands, HourValue24DrawsLikeMidnight) {
  Framebuffer frames[2];
  float angles[2];
  for (int i = 0; i < 2; ++i) {
    ClockRig rig;
    rig.clock.face().DrawFace();
    rig.time.hour_value = i == 0 ? 24.0f : 0.0f;
    rig.time.minute_value = 0;
    rig.DrawHourMinuteHands();
    frames[i] = rig.screen().Frame();
    angles[i] = rig.hands().HourAngle();
  }
  EXPECT_FLOAT_EQ(angles[0], -360);
  EXPECT_FLOAT_EQ(angles[1], 360);
  EXPECT_TRUE(frames[0] == frames[1]);
}

}  // namespace
}  // namespace velm::test
