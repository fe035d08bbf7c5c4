// The banner tests' shared rig, pictures and expected sweep.
#include "banner_rig.h"

#include <optional>
#include <sstream>

#include "support/screen_text.h"

namespace velm::banner_test {
namespace {

constexpr std::string_view kLegend = ".B....bg..GCRMY.";  // index: colour number

}  // namespace

int ColourOf(char c) {
  const auto at = kLegend.find(c);
  return at == std::string_view::npos || c == '.' ? 0 : static_cast<int>(at);
}

char CharOf(int colour) {
  const char c = kLegend[static_cast<std::size_t>(colour)];
  return colour != 0 && c == '.' ? '?' : c;
}

// The pictures, kept one row a line.
// clang-format off
Picture ComputerPicture() {
  return {
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      ".........................................",
      "..........YYYYYYYYYYYYYYYYYYYYY..........",
      "..........Y...................Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y..BBBBBBBBBBBBBBB..Y..........",
      "..........Y...................Y..........",
      "..........YYYYYYYYYYYYYYYYYYYYY..........",
      "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
      "Y.......................................Y",
      "Y.......................................Y",
      "Y...........................CCCCCCCCC...Y",
      "Y.....R.G.M....................CC.......Y",
      "Y.......................................Y",
      "Y.......................................Y",
      "Y.......................................Y",
      "Y.......................................Y",
      "Y.......................................Y",
      "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
  };
}

Picture BellPicture() {
  return {
      ".........................................",
      ".........................................",
      "................bbbbbbbbb................",
      ".............bbbbbbbbbbbbbbb.............",
      "...........bbbbbbbbbbbbbbbbbbb...........",
      "..........bbbbbbbbbbbbbbbbbbbbb..........",
      "..........bbbbbbbbbbbbbbbbbbbbb..........",
      ".........bbbbbbbbbbbbbbbbbbbbbbb.........",
      ".........bbbbbbbbbbbbbbbbbbbbbbb.........",
      "........bbbbbbbbbbbbbbbbbbbbbbbbb........",
      "........bbbbbbbbbbbbbbbbbbbbbbbbb........",
      "........bbbbbbbbbbbbbbbbbbbbbbbbb........",
      "........bbbbbbbbbbbbbbbbbbbbbbbbb........",
      ".........bbbbbbbbbbbbbbbbbbbbbbb.........",
      "..........bbbbbbbbbbbbbbbbbbbbb..........",
      "...........bbbbbbbbbbbbbbbbbbb...........",
      ".............bbbbbbbbbbbbbbb.............",
      "...........g..bbbbbbbbbbbbb..g...........",
      "..........gg..bbbbbbbbbbbbb..gg..........",
      ".........gggggggggggggggggggggg..........",
      "........ggggggggggggggggggggggggg........",
      ".....ggggggggggggggggggggggggggggggg.....",
      "...ggggggggggggggggggggggggggggggggggg...",
      "...ggggggggggggggggggggggggggggggggggg...",
      "..ggggggggggggggggggggggggggggggggggggg..",
      "..ggggggggggggggggggggggggggggggggggggg..",
      ".ggggggggggggggggggggggggggggggggggggggg.",
      ".ggggggggggggggggggggggggggggggggggggggg.",
      "ggggggggggggggggggggggggggggggggggggggggg",
      "ggggggggggggggggggggggggggggggggggggggggg",
      "ggggggggggggggggggggggggggggggggggggggggg",
  };
}
// clang-format on

int PictureAt(const Picture& picture, int x, int y) {
  if (y < 0 || y >= static_cast<int>(picture.size())) return 0;
  const std::string& row = picture[static_cast<std::size_t>(y)];
  if (x < 0 || x >= static_cast<int>(row.size())) return 0;
  return ColourOf(row[static_cast<std::size_t>(x)]);
}

void ExpectImageIs(const ImageBuffer& image, const Picture& picture, int height) {
  ASSERT_EQ(image.width, static_cast<int>(picture[0].size()));
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
  std::ostringstream drawn;
  bool same = true;
  int first_x = -1;
  int first_y = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int got = image.at(x, y);
      drawn << CharOf(got);
      if (got != PictureAt(picture, x, y) && same) {
        same = false;
        first_x = x;
        first_y = y;
      }
    }
    drawn << '\n';
  }
  EXPECT_TRUE(same) << "first difference at image pixel (" << first_x << ", " << first_y
                    << "): expected '" << CharOf(PictureAt(picture, first_x, first_y))
                    << "', drawn '" << CharOf(image.at(first_x, first_y)) << "'\n"
                    << drawn.str();
}

bool OnSweepOutline(int x, int y) {
  for (int k = 0; k < 27; ++k) {
    const int x1 = 80 - 3 * k;
    const int y1 = 156 + k;
    const int x2 = 559 + 3 * k;
    const int y2 = 344 - k;
    const bool on_edge_row = (y == y1 || y == y2) && x >= x1 && x <= x2;
    const bool on_edge_column = (x == x1 || x == x2) && y >= y1 && y <= y2;
    if (on_edge_row || on_edge_column) return true;
  }
  return false;
}

void ExpectTextAt(const BannerRig& rig, int row, int column, std::string_view text, int colour,
                  bool under_sweep) {
  const auto sweep = [](int x, int y) -> std::optional<int> {
    if (OnSweepOutline(x, y)) return 4;
    return std::nullopt;
  };
  const auto mismatch = test::FindTextMismatch(rig.frame(), rig.font, row, column, text, colour,
                                               under_sweep ? test::CoverFn(sweep) : nullptr);
  if (mismatch) {
    ADD_FAILURE() << "text \"" << text << "\" at row " << row << ", column " << column << ": "
                  << mismatch->Describe();
  }
}

}  // namespace velm::banner_test
