// The rasteriser under the screen services: points, lines with a 16-bit
// pattern, rectangle outlines and filled boxes, circle outlines of the
// screen's aspect and the four-neighbour flood fill, all on a Framebuffer of
// colour numbers.
//
// Positions are whole pixels and may lie anywhere in -32768..32767 (a circle
// reaches 32767 further); every drawing is clipped to the screen, and every
// loop is bounded by the screen or by the size of the figure, never by the
// coordinates alone. Each pixel whose colour changes grows the dirty region.
// Colours are trusted here: the Screen checks them before it paints.
#pragma once

#include <cstdint>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"

namespace velm {

// Line pattern: bit 15 decides the first pixel of a line, bit 14 the next,
// and so on round again after 16 pixels.
inline constexpr std::uint16_t kSolidPattern = 0xFFFF;

// The vertical semi-axis of a circle on the screen, in whole pixels:
// radius * 187/256 rounded half to even.
[[nodiscard]] int CircleHeight(int radius);

class ScreenPainter {
 public:
  ScreenPainter(Framebuffer& frame, Rect& dirty) : frame_(frame), dirty_(dirty) {}

  // Sets one pixel if it lies on the screen.
  void Plot(int x, int y, std::uint8_t colour);

  // The line from `from` to `to`, both ends included: along its major axis
  // one pixel per step, the minor axis rounded to the nearest pixel (halves
  // towards `to`), so the same call always gives the same pixels. Pixel i of
  // the line (from 0) is drawn when bit 15 - (first_bit + i) % 16 of
  // `pattern` is set. Returns the number of pixels of the whole line,
  // clipped or not, so that an outline can carry its pattern on.
  std::int64_t Line(Point from, Point to, std::uint8_t colour,
                    std::uint16_t pattern = kSolidPattern, std::int64_t first_bit = 0);

  // The outline of the rectangle with corners a and b (in any order), each
  // pixel once, clockwise from the top-left corner, the pattern running on
  // round the corners.
  void BoxOutline(Point a, Point b, std::uint8_t colour, std::uint16_t pattern);

  // Every pixel of the rectangle with corners a and b (in any order).
  void FilledBox(Point a, Point b, std::uint8_t colour);

  // A closed, thin, 8-connected circle outline of the screen's aspect,
  // centre c, radius 0-32767: its leftmost and rightmost pixels are
  // c.x -+ radius, its top and bottom c.y -+ CircleHeight(radius). Between
  // them it follows the ellipse of semi-axes radius and radius * 187/256
  // (unrounded), so concentric circles keep their spacing: the outlines of
  // radii r and r + 3 do not meet, not even diagonally, which the dial's two
  // rims (72 and 75) rely on. Symmetric about both axes.
  void Circle(Point c, int radius, std::uint8_t colour);

  // Paints, from `start`, every pixel reachable through left, right, up and
  // down steps without entering a pixel of colour `border`; pixels already
  // in `paint` are passed through. Nothing when `start` is off the screen or
  // has the border colour. Uses a span stack and a visited map, so it ends
  // on any screen content and never steps off the screen.
  void FloodFill(Point start, std::uint8_t paint, std::uint8_t border);

 private:
  void Set(int x, int y, std::uint8_t colour);                     // on-screen only
  void HorizontalRun(int x1, int x2, int y, std::uint8_t colour);  // clipped

  Framebuffer& frame_;
  Rect& dirty_;
};

}  // namespace velm
