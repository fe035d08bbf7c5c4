// The clock face: computes ClockGeometry and draws the dial once at start-up
// (blue disc inside two red rims, four hour markers with ticks, numerals).
#include "clock/face.h"

#include <array>
#include <cmath>
#include <string_view>

#include "base/rounding.h"

namespace velm {

namespace {

// The rims, the marker ticks and the numerals have colours of their own.
constexpr Colour kRimColour = kRed;
constexpr Colour kTickColour = kLightMagenta;
constexpr Colour kNumeralColour = kMagenta;

// A marker's centre relative to (centre_x, top_marker_y), and its tick macro,
// which draws outward from the centre. In drawing order: 12, 9, 6, 3.
struct Marker {
  float dx;
  float dy;
  std::string_view tick;
};
constexpr std::array<Marker, 4> kMarkers{{
    {0, 0, "U6"},
    {-67, 49, "l6"},
    {0, 97, "d6"},
    {67, 49, "r6"},
}};

struct Numeral {
  int row;
  int column;
  std::string_view text;
};
constexpr std::array<Numeral, 4> kNumerals{{
    {6, 2, "9"},
    {6, 24, "3"},
    {10, 13, "6"},
    {1, 13, "12"},
}};

std::int16_t RoundedLength(float v) { return static_cast<std::int16_t>(RoundHalfEven(v)); }

// The clock's centre, in pixels: the middle of the screen's top-left corner.
constexpr int kCentreX = 101;
constexpr int kCentreY = 70;

ClockGeometry ComputeGeometry() {
  ClockGeometry g;
  g.centre_x = kCentreX;
  g.centre_y = kCentreY;
  // The radius alone is floored: 155 * 0.446 = 69.13.
  g.face_radius = std::floor(155.0f * 0.446f);
  g.marker_radius = g.face_radius / 22.0f;
  g.hour_length = RoundedLength(g.face_radius * 0.52f);
  g.minute_length = RoundedLength(g.face_radius * 0.62f);
  g.second_length = RoundedLength(g.face_radius * 0.65f);
  g.second_tail = RoundedLength(static_cast<float>(g.second_length) / 4.0f);
  g.hand_tail = RoundedLength(static_cast<float>(g.second_tail) / 2.0f);  // 5.5 -> 6
  g.top_marker_y = static_cast<float>(g.centre_y) -
                   (static_cast<float>(g.second_length) + g.marker_radius * 1.25f);
  g.face_colour = kBlue;
  g.hour_colour = kGreen;
  g.minute_colour = kLightMagenta;
  g.second_colour = kLightRed;
  g.black = kBlack;
  g.white = kWhite;
  return g;
}

}  // namespace

void ClockFace::DrawFace() {
  geometry_ = ComputeGeometry();
  const ClockGeometry& g = geometry_;
  Screen& screen = console_.screen();

  screen.DrawCircle(g.centre_x, g.centre_y, g.face_radius, g.face_colour);
  screen.DrawCircle(g.centre_x, g.centre_y, g.face_radius + 3, kRimColour);
  // The blue circle is no border for this fill: everything up to the inner
  // rim turns blue.
  screen.FloodFill(g.centre_x, g.centre_y, g.face_colour, kRimColour);
  // Between the inner and the outer rim a thin ring keeps its colour.
  screen.DrawCircle(g.centre_x, g.centre_y, g.face_radius + 6, kRimColour);

  for (const Marker& m : kMarkers) {
    const float x = g.centre_x + m.dx;
    const float y = g.top_marker_y + m.dy;
    screen.DrawCircle(x, y, g.marker_radius, g.black);
    screen.FloodFill(x, y, g.white, g.black);
    // The point sets the tick's colour and puts the pen at the marker centre.
    screen.PlotPoint(x, y, kTickColour);
    screen.RunDrawMacro(m.tick);
  }

  // Invisible on the blue disc; it brings the pen back to the centre, where
  // the hands' macros start.
  screen.DrawCircle(g.centre_x, g.centre_y, 1, g.face_colour);

  screen.SetTextColour(kNumeralColour);
  for (const Numeral& n : kNumerals) {
    screen.MoveCursor(n.row, n.column);
    screen.PrintText(n.text, false);
  }
}

}  // namespace velm
