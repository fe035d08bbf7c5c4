// The virtual platform's script: wall-clock steps (one at time 0 included),
// waits that stop at every scripted event, snapshots of the screen as it
// stands at their time, and the recording's end.
#include "platform/virtual/virtual_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/time_of_day.h"
#include "support/time_units.h"

namespace velm {
namespace {

using test::kMs;
using test::kSec;

constexpr std::int64_t kNoon = 12 * 3600 * kSec;

// A frame whose first pixel tells which it is.
Framebuffer Marked(std::uint8_t mark) {
  Framebuffer frame;
  frame.set(0, 0, mark);
  return frame;
}

TEST(VirtualPlatform, WallClockIsStartPlusElapsedPlusStepsDue) {
  VirtualPlatform::Script script;
  script.start_ns_of_day = kNoon;
  script.steps = {{2 * kSec, 3600 * kSec}, {0, -5 * kSec}};  // given out of order
  VirtualPlatform platform(script);
  // The step at time 0 holds from the very first reading.
  EXPECT_EQ(platform.LocalTimeOfDayNs(), kNoon - 5 * kSec);
  platform.WaitUntil(10 * kSec);
  EXPECT_EQ(platform.MonotonicNs(), 2 * kSec);  // the wait stopped at the step
  EXPECT_EQ(platform.LocalTimeOfDayNs(), kNoon + 3600 * kSec - 3 * kSec);
}

TEST(VirtualPlatform, WallClockWrapsIntoOneDayBothWays) {
  VirtualPlatform::Script script;
  script.start_ns_of_day = kNsPerDay - kSec;  // 23:59:59
  script.steps = {{0, -kNsPerDay - kSec}};
  VirtualPlatform platform(script);
  EXPECT_EQ(platform.LocalTimeOfDayNs(), kNsPerDay - 2 * kSec);
  platform.WaitUntil(3 * kSec);
  EXPECT_EQ(ClockWithHundredths(platform.LocalTimeOfDayNs()), "00:00:01.00");
}

TEST(VirtualPlatform, WaitsStopAtKeysSnapshotsAndTheEnd) {
  VirtualPlatform::Script script;
  script.keys = {{37 * kMs, Key::Char('k')}};
  script.until_ns = 500 * kMs;
  VirtualPlatform platform(script);
  platform.AddSnapshot(60 * kMs, [](const Framebuffer&) {});
  // Take the input, then wait in steps of 100 ms.
  KeyBuffer keys;
  std::vector<std::int64_t> stops;
  while (!platform.PumpEvents(keys) && stops.size() < 20) {
    platform.WaitUntil(platform.MonotonicNs() + 100 * kMs);
    stops.push_back(platform.MonotonicNs());
  }
  EXPECT_EQ(stops, (std::vector<std::int64_t>{37 * kMs, 60 * kMs, 160 * kMs, 260 * kMs, 360 * kMs,
                                              460 * kMs, 500 * kMs}));
  EXPECT_TRUE(platform.ReachedUntil());
  EXPECT_EQ(keys.Pop(), Key::Char('k'));
  platform.WaitUntil(900 * kMs);  // after the end time stands still
  EXPECT_EQ(platform.MonotonicNs(), 500 * kMs);
}

TEST(VirtualPlatform, AKeyNotYetTakenKeepsWaitsShort) {
  // Input is waiting: a wait returns at once, as a real platform's does.
  VirtualPlatform::Script script;
  script.keys = {{10 * kMs, Key::Char('k')}};
  VirtualPlatform platform(script);
  platform.WaitUntil(50 * kMs);
  platform.WaitUntil(50 * kMs);
  EXPECT_EQ(platform.MonotonicNs(), 10 * kMs);
  KeyBuffer keys;
  platform.PumpEvents(keys);
  platform.WaitUntil(50 * kMs);
  EXPECT_EQ(platform.MonotonicNs(), 50 * kMs);
}

TEST(VirtualPlatform, SnapshotShowsEverythingDrawnAtItsInstant) {
  VirtualPlatform::Script script;
  script.until_ns = 3 * kSec;
  VirtualPlatform platform(script);
  std::vector<std::string> taken;
  auto snap = [&](std::string name) {
    return [&taken, name](const Framebuffer& f) {
      taken.push_back(name + ":" + std::to_string(f.at(0, 0)));
    };
  };
  platform.AddSnapshot(1 * kSec, snap("one"));
  platform.AddSnapshot(0, snap("zero"));
  platform.AddSnapshot(1 * kSec, snap("one-again"));  // same time: in the order added
  platform.AddSnapshot(3 * kSec, snap("end"));
  platform.AddSnapshot(4 * kSec, snap("after"));

  Framebuffer a = Marked(1);
  Framebuffer b = Marked(2);
  Framebuffer c = Marked(3);
  platform.Present(a, kScreenRect);  // at 0
  platform.WaitUntil(0);             // a wait that does not move time takes nothing yet
  EXPECT_TRUE(taken.empty());
  platform.WaitUntil(1 * kSec);
  EXPECT_EQ(taken, (std::vector<std::string>{"zero:1"}));
  platform.Present(b, kScreenRect);  // drawn at 1 s, the instant of two snapshots
  platform.WaitUntil(2 * kSec);
  EXPECT_EQ(taken, (std::vector<std::string>{"zero:1", "one:2", "one-again:2"}));
  platform.Present(c, kScreenRect);
  platform.WaitUntil(5 * kSec);  // reaches the end at 3 s
  platform.Shutdown();           // the end's snapshot shows the last frame; "after" never comes
  EXPECT_EQ(taken, (std::vector<std::string>{"zero:1", "one:2", "one-again:2", "end:3"}));
}

TEST(VirtualPlatform, SnapshotBeforeAnyPresentIsBlankAndOneForThePastComesNext) {
  VirtualPlatform platform(VirtualPlatform::Script{});
  std::vector<int> seen;
  platform.AddSnapshot(0, [&](const Framebuffer& f) { seen.push_back(f.at(0, 0)); });
  platform.WaitUntil(10 * kMs);
  Framebuffer frame = Marked(7);
  platform.Present(frame, kScreenRect);
  platform.AddSnapshot(5 * kMs, [&](const Framebuffer& f) { seen.push_back(f.at(0, 0)); });
  platform.WaitUntil(20 * kMs);
  EXPECT_EQ(seen, (std::vector<int>{0, 7}));
}

TEST(VirtualPlatform, SilenceCutsTheSoundingToneAndDropsLaterOnes) {
  VirtualPlatform platform(VirtualPlatform::Script{});
  platform.QueueTone({440, 1, 16});
  platform.QueueTone({880, 17, 16});
  platform.QueueTone({660, 33, 16});
  platform.SilenceFrom(20);
  EXPECT_EQ(platform.ToneLog(), (std::vector<Tone>{{440, 1, 16}, {880, 17, 3}}));
  platform.SilenceFrom(17);  // exactly at a start: that tone goes whole
  EXPECT_EQ(platform.ToneLog(), (std::vector<Tone>{{440, 1, 16}}));
}

TEST(VirtualPlatform, RecordsEachNoticeAndRequestForAttentionWithItsTime) {
  VirtualPlatform platform(VirtualPlatform::Script{});
  EXPECT_EQ(platform.Notify("Summary", "the body"), "");
  platform.WaitUntil(3 * kSec);
  platform.RequestAttention();
  EXPECT_EQ(platform.Notify("Another", ""), "");
  EXPECT_EQ(platform.Notices(), (std::vector<VirtualPlatform::Notice>{{"Summary", "the body", 0},
                                                                      {"Another", "", 3 * kSec}}));
  EXPECT_EQ(platform.AttentionRequests(), std::vector<std::int64_t>{3 * kSec});
}

}  // namespace
}  // namespace velm
