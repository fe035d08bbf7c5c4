// The maker's banner, drawn once at start and left on the screen for the
// whole run: the logo and texts first, then the grey rule and the box sweep
// over them, the example line on the bottom row, and the pictograms last.
#include "banner/banner.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "banner/texts.h"
#include "base/rounding.h"
#include "console/screen/palette.h"

namespace velm {
namespace {

constexpr float kBannerToneDuration = 0.05f;  // clock ticks, sounds 1/32 tick
// The blip after the box whose top row is y.
float BannerPitch(float y) { return 2.0f * y + 4100.0f; }

constexpr int kLogoRow = 18;
constexpr int kLogoColumn = 15;

struct PlacedText {
  std::string_view text;
  int row;
  int column;
  int colour;  // set before printing; kKeepColour keeps the text colour in force
};

constexpr int kKeepColour = -1;

// The texts in the order they are printed.
constexpr std::array<PlacedText, 7> kTexts = {{
    {banner_text::kMakerName, 14, 15, kWhite},
    {banner_text::kTitle, 11, 31, kYellow},
    {banner_text::kAddress[0], 15, 15, kKeepColour},
    {banner_text::kAddress[1], 16, 15, kKeepColour},
    {banner_text::kVoiceMail, 15, 54, kKeepColour},
    {banner_text::kTelephone, 16, 52, kLightGreen},
    {banner_text::kProductLineHeading, 1, 60, kWhite},
}};
constexpr int kProductLineRow = 2;
constexpr int kProductLineColumn = 60;
constexpr Colour kProductLineColour = kLightCyan;

constexpr int kExampleRow = 25;
constexpr int kExampleColumn = 19;
constexpr Colour kExampleColour = kLightRed;

constexpr Colour kRuleColour = kDarkGrey;
constexpr Colour kBoxColour = kRed;

}  // namespace

void Banner::ShowBanner() {
  Screen& screen = console_.screen();

  // The logo, in the text colour in force on entry.
  for (std::size_t i = 0; i < banner_text::kLogo.size(); ++i) {
    screen.MoveCursor(kLogoRow + static_cast<int>(i), kLogoColumn);
    screen.PrintText(banner_text::kLogo[i], true);
  }

  for (const PlacedText& t : kTexts) {
    if (t.colour != kKeepColour) screen.SetTextColour(t.colour);
    screen.MoveCursor(t.row, t.column);
    screen.PrintText(t.text, true);
  }
  screen.SetTextColour(kProductLineColour);
  for (std::size_t i = 0; i < banner_text::kProductLine.size(); ++i) {
    screen.MoveCursor(kProductLineRow + static_cast<int>(i), kProductLineColumn);
    screen.PrintText(banner_text::kProductLine[i], true);
  }

  screen.DrawLine(100, 230, 540, 230, kRuleColour, kSolidStyle, LineKind::kLine);

  SweepBoxes();

  screen.SetTextColour(kExampleColour);
  screen.MoveCursor(kExampleRow, kExampleColumn);
  screen.PrintText(banner_text::kExampleLine, false);

  pictograms_.BuildPictograms();
}

// 27 outlines centred on (319.5, 250), each 6 pixels wider and 2 less tall
// than the one before, none erased: their top and bottom edges pile up into
// two red bands joined by the side lines. A blip rising 2 Hz a box follows
// each one; the tone service queues it and the drawing goes on.
void Banner::SweepBoxes() {
  Screen& screen = console_.screen();
  float y = 155;
  float x = 80;
  while (x >= 0) {
    y += 1;
    screen.DrawLine(x, y, 639 - x, 500 - y, kBoxColour, kSolidStyle, LineKind::kOutline);
    console_.PlayTone(static_cast<int>(RoundHalfEven(BannerPitch(y))), kBannerToneDuration);
    x -= 3;
  }
}

}  // namespace velm
