// The dial over a whole run of the program: after the hands have moved for
// minutes, every erase has undone its draw and every hand or hub that an
// erase crossed has come back, so the clock corner equals that of a run
// started just before the same second; and the corner at one fixed time
// against a golden image.
#include <gtest/gtest.h>

#include <sstream>

#include "clock_rig.h"
#include "driver/program.h"
#include "support/image_compare.h"
#include "support/test_font.h"

namespace velm::test {
namespace {

constexpr Rect kCorner{0, 0, 199, 139};

// The screen as it stands at `end` (a time of day) of a run started at
// `start`, without options.
Framebuffer RunFromTo(std::int64_t start, std::int64_t end) {
  VirtualPlatform::Script script = StartingAt(start);
  script.until_ns = end - start;
  VirtualPlatform platform(script);
  const Font& font = test::TestFont();
  Console console(platform, font, "");
  Program program(console);
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(platform.ReachedUntil());
  return platform.LastFrame();
}

// "" when the corners agree, else the first difference and the count.
std::string CompareCorners(const Framebuffer& a, const Framebuffer& b) {
  int count = 0;
  std::ostringstream first;
  for (int y = kCorner.y1; y <= kCorner.y2; ++y) {
    for (int x = kCorner.x1; x <= kCorner.x2; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (count++ == 0) {
        first << "first at " << x << "," << y << ": " << +a.at(x, y) << " vs " << +b.at(x, y);
      }
    }
  }
  if (count == 0) return "";
  return first.str() + " (" + std::to_string(count) + " pixels)";
}

TEST(DialRun, HandsThatMovedForMinutesLeaveTheDialAsAFreshStartDoes) {
  struct Case {
    const char* what;
    std::int64_t end;
  };
  for (const Case& c : {
           Case{"seconds on the minutes, after a minute change", At(10, 9, 9)},
           Case{"second hand on the hour hand", At(10, 8, 51)},
           Case{"second hand just past the hour hand", At(10, 8, 52)},
           Case{"after the full hour, past the hour hand in the afternoon", At(15, 0, 20)},
           Case{"hour angle 329.5 before noon", At(1, 1, 40)},
       }) {
    SCOPED_TRACE(c.what);
    // The fresh run has its second pass at `end` (start-up takes well under
    // a second; the first pass erases straight up over the plain face).
    const Framebuffer fresh = RunFromTo(c.end - 5 * kSec, c.end);
    const Framebuffer moved = RunFromTo(c.end - 125 * kSec, c.end);
    // The fresh run got as far as its hands: the hour hand is on the dial.
    int hour_hand = 0;
    for (int y = 20; y < 120; ++y) {
      for (int x = 30; x < 172; ++x) hour_hand += fresh.at(x, y) == 2;
    }
    ASSERT_GT(hour_hand, 20);
    EXPECT_EQ(CompareCorners(fresh, moved), "");
  }
}

// Rims, markers, numerals, the hour hand at 56 degrees, the minute hand at
// 312, the second hand at 138 and the hub, as the program leaves them while
// it waits in the second 10:08:37.
TEST(DialRun, ClockCornerAt10_08_37MatchesItsGolden) {
  const Framebuffer frame = RunFromTo(At(10, 8, 20), At(10, 8, 37));
  ExpectMatchesGolden("clock/corner-10-08-37", Crop(frame, kCorner));
}

}  // namespace
}  // namespace velm::test
