// The Wayland window's buffer bookkeeping, without a compositor: each buffer
// redraws what changed since it was last drawn, each commit damages what
// changed since the commit before, and a held buffer is never handed out.
#include "platform/desktop/wayland/buffer_damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace velm {
namespace {

constexpr Rect kWhole{0, 0, 99, 79};  // a 100 x 80 window

using Areas = std::vector<Rect>;

TEST(BufferDamage, ANewSizeHasNoBuffersAndItsFirstCommitDrawsAndDamagesEverything) {
  BufferDamage damage;
  damage.Resize(kWhole);
  EXPECT_EQ(damage.count(), 0u);
  EXPECT_EQ(damage.FreeBuffer(), std::nullopt);
  EXPECT_TRUE(damage.HasDamage());
  ASSERT_EQ(damage.AddBuffer(), 0u);
  ASSERT_EQ(damage.FreeBuffer(), 0u);
  const BufferDamage::Commit first = damage.Take(0);
  EXPECT_EQ(first.redraw, Areas{kWhole});
  EXPECT_EQ(first.damage, Areas{kWhole});
  EXPECT_FALSE(damage.HasDamage());
  EXPECT_EQ(damage.FreeBuffer(), std::nullopt);  // the compositor holds it
}

TEST(BufferDamage, EachBufferCatchesUpOnWhatChangedSinceItWasDrawn) {
  const Rect a{10, 10, 19, 19};
  const Rect b{50, 40, 59, 49};
  BufferDamage damage;
  damage.Resize(kWhole);
  static_cast<void>(damage.Take(damage.AddBuffer()));
  damage.Add(a);
  // A buffer made now was never drawn: all of it; only `a` changed on the
  // screen.
  ASSERT_EQ(damage.AddBuffer(), 1u);
  const BufferDamage::Commit second = damage.Take(1);
  EXPECT_EQ(second.redraw, Areas{kWhole});
  EXPECT_EQ(second.damage, Areas{a});
  EXPECT_EQ(damage.FreeBuffer(), std::nullopt);  // both held
  damage.Released(0);
  damage.Add(b);
  ASSERT_EQ(damage.FreeBuffer(), 0u);
  // Buffer 0 shows the first frame: it misses `a` and `b`, the screen only `b`.
  const BufferDamage::Commit third = damage.Take(0);
  EXPECT_EQ(third.redraw, (Areas{a, b}));
  EXPECT_EQ(third.damage, Areas{b});
  damage.Released(1);
  EXPECT_EQ(damage.FreeBuffer(), 1u);
}

TEST(BufferDamage, ManyStaleAreasBecomeTheOneAroundThem) {
  BufferDamage damage;
  damage.Resize(kWhole);
  static_cast<void>(damage.Take(damage.AddBuffer()));
  damage.Released(0);
  // One more area than a buffer remembers: pixels (2i, i) for i = 0..16,
  // whose bounding rectangle is (0, 0)-(32, 16).
  Areas added;
  for (int i = 0; i <= static_cast<int>(BufferDamage::kMaxStale); ++i) {
    added.push_back({2 * i, i, 2 * i, i});
    damage.Add(added.back());
  }
  const BufferDamage::Commit commit = damage.Take(0);
  EXPECT_EQ(commit.redraw, (Areas{{0, 0, 32, 16}}));
  EXPECT_EQ(commit.damage, added);  // the damage keeps every area
}

TEST(BufferDamage, AreasAreClippedToTheWindowAndEmptyOnesDropped) {
  struct Case {
    Rect added;
    Areas expected;
  };
  const Case cases[] = {
      {{90, 70, 120, 90}, {{90, 70, 99, 79}}},  // past the bottom right corner
      {{-5, -5, 4, 4}, {{0, 0, 4, 4}}},         // past the top left corner
      {{100, 0, 110, 10}, {}},                  // beside the window
      {{5, 5, 4, 4}, {}},                       // empty
  };
  for (const Case& c : cases) {
    BufferDamage damage;
    damage.Resize(kWhole);
    static_cast<void>(damage.Take(damage.AddBuffer()));  // buffer 0 up to date
    damage.Released(0);
    damage.Add(c.added);
    EXPECT_EQ(damage.HasDamage(), !c.added.empty()) << c.added.x1 << "," << c.added.y1;
    const BufferDamage::Commit commit = damage.Take(0);
    EXPECT_EQ(commit.redraw, c.expected) << c.added.x1 << "," << c.added.y1;
    EXPECT_EQ(commit.damage, c.expected) << c.added.x1 << "," << c.added.y1;
  }
}

TEST(BufferDamage, RedrawAllMakesEveryBufferStaleAndDamagesTheWholeWindow) {
  BufferDamage damage;
  damage.Resize(kWhole);
  for (std::size_t i = 0; i < 3; ++i) {
    static_cast<void>(damage.Take(damage.AddBuffer()));
    damage.Released(i);
  }
  EXPECT_FALSE(damage.HasDamage());
  damage.RedrawAll();
  for (std::size_t i = 0; i < 3; ++i) {
    const BufferDamage::Commit commit = damage.Take(i);
    EXPECT_EQ(commit.redraw, Areas{kWhole}) << i;
    EXPECT_EQ(commit.damage, i == 0 ? Areas{kWhole} : Areas{}) << i;
  }
}

TEST(BufferDamage, ANewSizeForgetsTheBuffersOfTheOldOne) {
  BufferDamage damage;
  damage.Resize(kWhole);
  static_cast<void>(damage.Take(damage.AddBuffer()));  // held
  const Rect larger{0, 0, 199, 159};
  damage.Resize(larger);
  EXPECT_EQ(damage.count(), 0u);
  damage.Released(0);  // a release of the old size's buffer changes nothing
  EXPECT_EQ(damage.count(), 0u);
  ASSERT_EQ(damage.AddBuffer(), 0u);
  const BufferDamage::Commit commit = damage.Take(0);
  EXPECT_EQ(commit.redraw, Areas{larger});
  EXPECT_EQ(commit.damage, Areas{larger});
}

}  // namespace
}  // namespace velm
