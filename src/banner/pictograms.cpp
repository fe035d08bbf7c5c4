// The computer and bell pictograms and their flashing animation.
//
// Both pictures are drawn once in the empty top-left corner, captured, and
// wiped by putting each capture back onto its own place: exclusive or with
// the very pixels captured leaves colour 0. Every later put is an exclusive
// or too, so putting an image twice at one place restores whatever lay
// beneath it, and the animation needs no copy of the screen.
#include "banner/pictograms.h"

#include <array>
#include <string_view>

#include "console/screen/geometry.h"

namespace velm {
namespace {

// Where a flashing picture goes: its top-left corner.
struct Place {
  float x;
  float y;
};

// Where the two pictures are drawn and captured.
constexpr Rect kComputerCorner{0, 0, 40, 40};
constexpr Rect kBellCorner{0, 70, 40, 140};

// The three computer-over-bell pairs of the banner. Each bell goes 40 pixels
// below its computer, so the computer's last row (the case's bottom edge)
// and the bell's first row, which is empty, fall on one pixel row.
constexpr std::array<Point, 3> kPairPlaces = {{{230, 30}, {350, 30}, {290, 60}}};
constexpr int kBellBelowComputer = 40;

// The bell's outline, each half drawn from the bottom-left corner of the
// base: the grey base with its spikes, then after "c6" the brown dome.
constexpr std::string_view kBellRightHalf =
    "r40u2l1u2l1u2l1u2l2u1l3u1l2u2d2l1u3d3l1u1d1u1l14r12u1"
    "c6u2r1u1r2u1r1u1r1u1r1u3h1u1h1u1l1u1l2u1l3u1l3";
constexpr std::string_view kBellLeftHalf =
    "u2r1u2r1u2r1u2r2u1r3u1r1u1d1r1u2d2r1u3d3r1u1d1u1r2u1"
    "c6r12l12u2l1u1l2u1l1u1l1u1l1u3e1u1e1u1r1u1r2u1r3u1r4";

constexpr int kFlashCycles = 12;
constexpr float kFlashWidth = 590.0f;   // x range of a flashed image's corner
constexpr float kFlashHeight = 100.0f;  // y range

}  // namespace

void Pictograms::DrawComputer() {
  Screen& screen = console_.screen();
  screen.PlotPoint(0, 40, 14);  // the case
  screen.RunDrawMacro("r40u10l40d10");
  screen.DrawLine(13, 27, 27, 16, 1, kSolidStyle, LineKind::kFilledBox);  // the glass
  screen.PlotPoint(10, 29, 14);                                           // the monitor around it
  screen.RunDrawMacro("r20u15l20d15");
  screen.PlotPoint(8, 34, 10);  // three lamps on the case
  screen.PlotPoint(10, 34, 13);
  screen.PlotPoint(6, 34, 12);
  screen.PlotPoint(28, 33, 11);  // the drive slot
  screen.RunDrawMacro("r8l5d1r1");
}

namespace {

// The bell on any screen: the banner's, or one of its own for the icon.
void DrawBellOn(Screen& screen) {
  screen.PlotPoint(0, 100, 7);
  screen.RunDrawMacro(kBellRightHalf);
  screen.PlotPoint(0, 100, 7);
  screen.RunDrawMacro(kBellLeftHalf);
  // Four-neighbour fills: the dome's diagonal steps hold the brown in.
  screen.FloodFill(2, 99, 7, 7);
  screen.FloodFill(12, 79, 6, 6);
}

}  // namespace

void Pictograms::DrawBell() { DrawBellOn(console_.screen()); }

ImageBuffer BellPictogram() {
  const Font font = Font::FromGlyphs({});
  Screen screen(font);
  screen.SetScreenMode(kEgaScreenMode);
  DrawBellOn(screen);
  ImageBuffer bell;
  screen.CaptureImage(kBellCorner.x1, kBellCorner.y1, kBellCorner.x2, kBellCorner.y2, bell);
  return bell;
}

void Pictograms::BuildPictograms() {
  Screen& screen = console_.screen();
  DrawComputer();
  DrawBell();
  screen.CaptureImage(kComputerCorner.x1, kComputerCorner.y1, kComputerCorner.x2,
                      kComputerCorner.y2, computer_image_);
  screen.CaptureImage(kBellCorner.x1, kBellCorner.y1, kBellCorner.x2, kBellCorner.y2, bell_image_);
  screen.PutImage(kComputerCorner.x1, kComputerCorner.y1, computer_image_, PutAction::kXor);
  screen.PutImage(kBellCorner.x1, kBellCorner.y1, bell_image_, PutAction::kXor);
  for (const Point& p : kPairPlaces) {
    screen.PutImage(static_cast<float>(p.x), static_cast<float>(p.y), computer_image_,
                    PutAction::kXor);
  }
  for (const Point& p : kPairPlaces) {
    screen.PutImage(static_cast<float>(p.x), static_cast<float>(p.y + kBellBelowComputer),
                    bell_image_, PutAction::kXor);
  }
}

void Pictograms::FlashSprites() {
  Screen& screen = console_.screen();
  // A random place: one value for x, then one for y.
  const auto random_place = [&] {
    const float x = kFlashWidth * console_.NextRandom();
    const float y = kFlashHeight * console_.NextRandom();
    return Place{x, y};
  };
  // A computer at `computer` and a bell at `bell`, exclusive-ored on.
  const auto put_pair = [&](Place computer, Place bell) {
    screen.PutImage(computer.x, computer.y, computer_image_, PutAction::kXor);
    screen.PutImage(bell.x, bell.y, bell_image_, PutAction::kXor);
  };
  for (int cycle = 1; cycle <= kFlashCycles; ++cycle) {
    // The random values are drawn in the order x1, y1, x2, y2, then (after
    // the first two puts) x3, y3, x4, y4.
    const Place first_computer = random_place();
    const Place first_bell = random_place();
    put_pair(first_computer, first_bell);
    const Place second_computer = random_place();
    const Place second_bell = random_place();
    put_pair(second_computer, second_bell);
    // The images stay up for about one clock tick, shown as they stand.
    console_.Pause(kFlashPauseNs);
    // The same puts again take every image off and restore the screen.
    put_pair(first_computer, first_bell);
    put_pair(second_computer, second_bell);
  }
}

}  // namespace velm
