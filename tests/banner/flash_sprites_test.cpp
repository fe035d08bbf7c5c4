// The flashing sprites: what is up during each pause, that the screen comes
// back unchanged over any background, the random values drawn and the
// pauses taken.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "banner/pictograms.h"
#include "banner_rig.h"
#include "base/rounding.h"
#include "clock/face.h"
#include "console/random.h"

namespace velm::banner_test {
namespace {

constexpr int kCycles = 12;

// Colours every pixel from a fixed pseudo-random sequence (the console's own
// generator stays untouched).
void PaintNoise(Screen& screen, std::uint32_t seed) {
  std::mt19937 noise(seed);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      screen.PlotPoint(static_cast<float>(x), static_cast<float>(y),
                       static_cast<int>(noise() % 16));
    }
  }
}

struct Put {
  int x;
  int y;
  bool bell;
};

// The four puts of each cycle as the values of a fresh generator place them.
std::vector<std::array<Put, 4>> ExpectedCycles(RandomGenerator& random, int cycles) {
  std::vector<std::array<Put, 4>> out;
  for (int c = 0; c < cycles; ++c) {
    std::array<Put, 4> puts{};
    for (int i = 0; i < 4; ++i) {
      const float x = 590.0f * random.NextRandom();
      const float y = 100.0f * random.NextRandom();
      puts[static_cast<std::size_t>(i)] = {static_cast<int>(RoundHalfEven(x)),
                                           static_cast<int>(RoundHalfEven(y)), i % 2 == 1};
    }
    out.push_back(puts);
  }
  return out;
}

void XorPicture(Framebuffer& frame, const Put& put) {
  const Picture picture = put.bell ? BellPicture() : ComputerPicture();
  const int height = put.bell ? 71 : 41;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x <= 40; ++x) {
      frame.set(
          put.x + x, put.y + y,
          static_cast<std::uint8_t>(frame.at(put.x + x, put.y + y) ^ PictureAt(picture, x, y)));
    }
  }
}

bool Overlap(const Put& a, const Put& b) {
  const Rect ra{a.x, a.y, a.x + 40, a.y + (a.bell ? 70 : 40)};
  const Rect rb{b.x, b.y, b.x + 40, b.y + (b.bell ? 70 : 40)};
  return !ra.intersected(rb).empty();
}

// During each pause the screen shows the background with the computer at
// (x1, y1), the bell at (x2, y2), the computer at (x3, y3) and the bell at
// (x4, y4), each exclusive-ored on, the places being 590 and 100 times the
// cycle's random values in that order, rounded.
TEST(FlashSprites, EachPauseShowsFourImagesAtTheRandomPlaces) {
  BannerRig rig;
  rig.pictograms.BuildPictograms();
  PaintNoise(rig.screen(), 1);
  const Framebuffer background = rig.frame();

  std::vector<Framebuffer> shown;
  rig.platform.OnPresent(
      [&](const Framebuffer& frame, Rect, std::int64_t) { shown.push_back(frame); });
  rig.pictograms.FlashSprites();

  RandomGenerator random;
  const auto cycles = ExpectedCycles(random, kCycles);
  ASSERT_EQ(shown.size(), cycles.size()) << "one presented frame per pause";
  for (std::size_t c = 0; c < cycles.size(); ++c) {
    Framebuffer expected = background;
    for (const Put& put : cycles[c]) XorPicture(expected, put);
    EXPECT_TRUE(shown[c] == expected) << "cycle " << c + 1;
  }
  EXPECT_TRUE(rig.frame() == background);
}

// Whatever lies beneath and however the images fall on each other, the
// second set of puts restores every pixel.
TEST(FlashSprites, LeavesTheScreenExactlyAsItFoundIt) {
  struct Case {
    const char* name;
    void (*paint)(BannerRig&);
  };
  const Case cases[] = {
      {"random colours",
       [](BannerRig& rig) {
         rig.pictograms.BuildPictograms();
         PaintNoise(rig.screen(), 7);
       }},
      {"bright white",
       [](BannerRig& rig) {
         rig.pictograms.BuildPictograms();
         rig.screen().DrawLine(0, 0, 639, 349, 15, kSolidStyle, LineKind::kFilledBox);
       }},
      {"banner and clock face",
       [](BannerRig& rig) {
         rig.banner.ShowBanner();
         ClockFace face(rig.console);
         face.DrawFace();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BannerRig rig;
    c.paint(rig);
    const Framebuffer before = rig.frame();
    rig.pictograms.FlashSprites();
    rig.pictograms.FlashSprites();
    EXPECT_TRUE(rig.frame() == before);
  }

  // The sequence these runs follow does put images over each other and
  // over the clock's corner, so the cases above meet both.
  RandomGenerator random;
  const auto cycles = ExpectedCycles(random, 2 * kCycles);
  bool overlapping = false;
  bool over_corner = false;
  for (const auto& puts : cycles) {
    for (std::size_t i = 0; i < puts.size(); ++i) {
      if (puts[i].x < 160 && puts[i].y < 140) over_corner = true;
      for (std::size_t j = i + 1; j < puts.size(); ++j) overlapping |= Overlap(puts[i], puts[j]);
    }
  }
  EXPECT_TRUE(overlapping);
  EXPECT_TRUE(over_corner);
}

// Each call takes 8 values a cycle from the shared generator and pauses
// once a cycle: five calls in a row, as after the alarm, take 480 values
// and about 3.3 s.
TEST(FlashSprites, DrawsEightValuesAndPausesOncePerCycle) {
  for (int calls : {1, 5}) {
    SCOPED_TRACE(calls);
    BannerRig rig;
    rig.pictograms.BuildPictograms();
    const std::int64_t start = rig.platform.MonotonicNs();
    for (int i = 0; i < calls; ++i) rig.pictograms.FlashSprites();
    EXPECT_EQ(rig.platform.MonotonicNs() - start, calls * kCycles * kFlashPauseNs);

    RandomGenerator fresh;
    for (int i = 0; i < calls * kCycles * 8; ++i) fresh.NextRandom();
    // The generator is a bijection of its seed, so equal next values mean
    // equal seeds.
    EXPECT_EQ(rig.console.NextRandom(), fresh.NextRandom());
  }
}

}  // namespace
}  // namespace velm::banner_test
