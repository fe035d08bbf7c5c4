// The banner screen: texts and logo in their places and colours, the grey
// rule, the two red bands and 27 side lines of the box sweep with their 27
// rising blips, the example line over the bottom band, and the state the
// banner leaves.
#include "banner/banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "banner/texts.h"
#include "banner_rig.h"

namespace velm::banner_test {
namespace {

constexpr std::string_view kExample = "Example of Parameters:  VELM 02:00 QUIT QUIET";
constexpr int kExampleRow = 25;
constexpr int kExampleColumn = 19;

bool InExampleCells(int x, int y) {
  const int first = kCellWidth * (kExampleColumn - 1);
  const int last = first + kCellWidth * static_cast<int>(kExample.size()) - 1;
  return y >= kCellHeight * (kExampleRow - 1) && x >= first && x <= last;
}

struct Shown : BannerRig {
  Shown() { banner.ShowBanner(); }
};

// Every red pixel lies on one of the 27 outlines and every outline pixel is
// red, except inside the cells of the example line, printed after the sweep.
TEST(Banner, SweepLeavesTwoRedBandsJoinedByTwentySevenSideLines) {
  Shown rig;
  const Framebuffer& frame = rig.frame();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool want_red = OnSweepOutline(x, y) && !InExampleCells(x, y);
      ASSERT_EQ(frame.at(x, y) == 4, want_red) << "at (" << x << ", " << y << ")";
    }
  }

  // The bands' rows as the trapezoids run, and one row between them.
  auto red_run = [&](int y) {
    std::vector<int> xs;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (frame.at(x, y) == 4) xs.push_back(x);
    }
    return xs;
  };
  struct Band {
    int y;
    int first;
    int last;
  };
  for (const Band& b :
       {Band{156, 80, 559}, {169, 41, 598}, {182, 2, 637}, {318, 2, 637}, {330, 38, 601}}) {
    const std::vector<int> xs = red_run(b.y);
    ASSERT_EQ(static_cast<int>(xs.size()), b.last - b.first + 1) << "band row y = " << b.y;
    EXPECT_EQ(xs.front(), b.first) << "band row y = " << b.y;
    EXPECT_EQ(xs.back(), b.last) << "band row y = " << b.y;
  }
  std::vector<int> sides;
  for (int k = 26; k >= 0; --k) sides.push_back(80 - 3 * k);
  for (int k = 0; k <= 26; ++k) sides.push_back(559 + 3 * k);
  for (int y : {183, 250, 317}) EXPECT_EQ(red_run(y), sides) << "side lines at y = " << y;
}

TEST(Banner, RuleLiesAtY230FromX100To540) {
  Shown rig;
  const Framebuffer& frame = rig.frame();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool on_rule = y == 230 && x >= 100 && x <= 540;
      ASSERT_EQ(frame.at(x, y) == 8, on_rule) << "at (" << x << ", " << y << ")";
    }
  }
}

// The texts whose words are fixed are spelled out here; the maker's own
// come from the banner's table.
TEST(Banner, TextsStandAtTheirRowsColumnsAndColours) {
  Shown rig;
  namespace t = banner_text;
  struct Case {
    std::string_view text;
    int row;
    int column;
    int colour;
  };
  std::vector<Case> cases = {
      {t::kMakerName, 14, 15, 15},       {"VELM Clock & Alarm", 11, 31, 14},
      {t::kAddress[0], 15, 15, 14},      {t::kAddress[1], 16, 15, 14},
      {"Voice Mail", 15, 54, 14},        {t::kTelephone, 16, 52, 10},
      {"VELM Product Line:", 1, 60, 15},
  };
  for (std::size_t i = 0; i < t::kProductLine.size(); ++i) {
    cases.push_back({t::kProductLine[i], 2 + static_cast<int>(i), 60, 11});
  }
  for (std::size_t i = 0; i < t::kLogo.size(); ++i) {
    cases.push_back({t::kLogo[i], 18 + static_cast<int>(i), 15, 15});
  }
  for (const Case& c : cases) ExpectTextAt(rig, c.row, c.column, c.text, c.colour, true);

  // The example line replaces its cells over the bottom band's edges.
  ExpectTextAt(rig, kExampleRow, kExampleColumn, kExample, 12, false);
}

TEST(Banner, LogoTakesTheTextColourInForceOnEntry) {
  BannerRig rig;
  rig.screen().SetTextColour(9);
  rig.banner.ShowBanner();
  for (std::size_t i = 0; i < banner_text::kLogo.size(); ++i) {
    ExpectTextAt(rig, 18 + static_cast<int>(i), 15, banner_text::kLogo[i], 9, true);
  }
  ExpectTextAt(rig, 14, 15, banner_text::kMakerName, 15, true);
}

TEST(Banner, SweepSoundsTwentySevenBlipsRisingFrom4412To4464Hz) {
  Shown rig;
  const std::vector<Tone> tones = rig.platform.ToneLog();
  ASSERT_EQ(tones.size(), 27u);
  for (std::size_t k = 0; k < tones.size(); ++k) {
    EXPECT_EQ(tones[k].frequency, 4412 + 2 * static_cast<int>(k)) << "blip " << k;
    EXPECT_EQ(tones[k].length, 1) << "blip " << k << " lasts 1/32 tick";
  }
}

// The banner ends with the pictograms built and placed, the text colour 12
// and the cursor on the bottom row right behind the example line.
TEST(Banner, EndsWithThePictogramsAndTheCursorBehindTheExampleLine) {
  Shown rig;
  EXPECT_EQ(rig.screen().TextColour(), 12);
  EXPECT_EQ(rig.screen().CursorRow(), 25);
  EXPECT_EQ(rig.screen().CursorColumn(), kExampleColumn + static_cast<int>(kExample.size()));

  ExpectImageIs(rig.pictograms.ComputerImage(), ComputerPicture(), 41);
  ExpectImageIs(rig.pictograms.BellImage(), BellPicture(), 71);
  const Framebuffer& frame = rig.frame();
  for (int y = 0; y <= 140; ++y) {
    for (int x = 0; x <= 40; ++x) ASSERT_EQ(frame.at(x, y), 0) << "(" << x << ", " << y << ")";
  }
  // The pairs stand on black; the middle bell's empty lower rows reach the
  // title and the upper band without changing them (checked above).
  for (const auto& [x, y] : {std::pair{230, 30}, {350, 30}, {290, 60}}) {
    for (int dy = 0; dy <= 40; ++dy) {
      for (int dx = 0; dx <= 40; ++dx) {
        ASSERT_EQ(frame.at(x + dx, y + dy), PictureAt(ComputerPicture(), dx, dy))
            << "computer at (" << x << ", " << y << ")";
        // The bell's first row lies on the case's bottom edge.
        const int under = dy == 0 ? PictureAt(ComputerPicture(), dx, 40) : 0;
        ASSERT_EQ(frame.at(x + dx, y + 40 + dy), PictureAt(BellPicture(), dx, dy) ^ under)
            << "bell at (" << x << ", " << y + 40 << ")";
      }
    }
  }
}

// The maker's texts and the logo keep to the room the layout gives them.
TEST(BannerTexts, KeepToTheirLengthsAndCharacters) {
  namespace t = banner_text;
  EXPECT_LE(t::kMakerName.size(), 7u);
  for (std::string_view line : t::kAddress) EXPECT_LE(line.size(), 28u) << line;
  EXPECT_LE(t::kTelephone.size(), 14u);
  EXPECT_NE(t::kTelephone.find("555"), std::string_view::npos) << "a fictional exchange";
  for (std::string_view entry : t::kProductLine) EXPECT_LE(entry.size(), 19u) << entry;

  // The lengths the design gives the six rows (at most 54, from column 15).
  const std::size_t widths[] = {51, 53, 54, 54, 54, 53};
  std::string used;
  for (std::size_t i = 0; i < t::kLogo.size(); ++i) {
    EXPECT_EQ(t::kLogo[i].size(), widths[i]) << "logo row " << i + 1;
    for (char c : t::kLogo[i]) {
      ASSERT_NE(std::string_view(" \xDB\xDC\xDF\xB0").find(c), std::string_view::npos)
          << "logo row " << i + 1 << " has byte " << int{static_cast<unsigned char>(c)};
      if (c != ' ' && used.find(c) == std::string::npos) used += c;
    }
  }
  EXPECT_EQ(used.size(), 4u) << "all four block characters";

  // The last row sits on the bottom band: mostly upper half blocks, whose
  // lower halves the band's top edges cross without touching the letters.
  const std::string_view last = t::kLogo[5];
  const auto upper = std::count(last.begin(), last.end(), '\xDF');
  const auto blank = std::count(last.begin(), last.end(), ' ');
  EXPECT_GT(2 * upper, static_cast<long>(last.size()) - blank);
  EXPECT_EQ(std::count(last.begin(), last.end(), '\xDB'), 0);
  EXPECT_EQ(std::count(last.begin(), last.end(), '\xDC'), 0);
}

}  // namespace
}  // namespace velm::banner_test
