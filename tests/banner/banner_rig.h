// Shared by the banner tests: a console on the virtual platform with the
// real font and the banner's two objects, the expected pictures of the two
// pictograms, and the places of the box sweep's red pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "banner/banner.h"
#include "banner/pictograms.h"
#include "console/screen/image_buffer.h"
#include "support/console_rig.h"

namespace velm::banner_test {

// The screen as the driver hands it to the banner: mode 9, cleared, text
// colour 15.
struct BannerRig : test::ConsoleRig {
  explicit BannerRig(VirtualPlatform::Script script = {})
      : ConsoleRig(std::move(script), "", test::RigFont::kReal) {
    screen().SetScreenMode(9);
    screen().ClearScreen();
    screen().SetTextColour(15);
  }

  Pictograms pictograms{console};
  Banner banner{console, pictograms};
};

// Pictures drawn as text, one character per pixel:
//   .  0 black        B  1 blue         b  6 brown        g  7 light grey
//   G 10 light green  C 11 light cyan   R 12 light red    M 13 light magenta
//   Y 14 yellow
using Picture = std::vector<std::string>;

[[nodiscard]] int ColourOf(char c);
[[nodiscard]] char CharOf(int colour);

// The 41 x 41 computer: the case (0, 30)-(40, 40) with three lamps and the
// drive slot, the monitor (10, 14)-(30, 29) around the blue glass.
[[nodiscard]] Picture ComputerPicture();
// Rows 0-30 of the 41 x 71 bell (screen y 70-100): the brown dome
// x 8-32, y 72-88 on the stepped grey base with its two prongs; rows 31-70
// are empty.
[[nodiscard]] Picture BellPicture();

// Checks that `image` is `picture` (rows beyond the picture must be 0) and
// reports the first differing pixel and the whole image as drawn.
void ExpectImageIs(const ImageBuffer& image, const Picture& picture, int height);

// The pixel an image pixel of `picture` at (x, y) has, 0 outside it.
[[nodiscard]] int PictureAt(const Picture& picture, int x, int y);

// True where one of the sweep's 27 outlines passes: pass k draws
// (80 - 3k, 156 + k)-(559 + 3k, 344 - k).
[[nodiscard]] bool OnSweepOutline(int x, int y);

// The pixels of a text printed at (row, column) in `colour`: glyph pixels in
// the colour, the rest 0. With `under_sweep` the sweep's outlines, drawn
// later, cover it. Reports the first mismatch.
void ExpectTextAt(const BannerRig& rig, int row, int column, std::string_view text, int colour,
                  bool under_sweep);

}  // namespace velm::banner_test
