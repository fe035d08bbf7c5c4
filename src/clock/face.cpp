// The clock face: computes ClockGeometry and draws the dial once at start-up
// (blue disc inside two red rims, four hour markers with ticks, numerals).
#include "clock/face.h"

#include <array>
#include <cmath>
#include <string_view>

#include "console/rounding.h"

namespace velm {

namespace {

// The rims, the marker ticks and the numerals use fixed colour numbers.
constexpr int kRimColour = 4;         // red
constexpr int kTickColour = 13;       // light magenta
constexpr int kNumeralColour = 5;     // magenta

// A marker's centre relative to (CentreX, TopMarkerY), and its tick macro,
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

int Colour(float field) { return static_cast<int>(RoundHalfEven(field)); }

std::int16_t RoundedLength(float v) { return static_cast<std::int16_t>(RoundHalfEven(v)); }

ClockGeometry ComputeGeometry() {
  ClockGeometry g;
  g.CentreX = 101;
  g.CentreY = 70;
  // The radius alone is floored: 155 * 0.446 = 69.13.
  g.FaceRadius = std::floor(155.0f * 0.446f);
  g.MarkerRadius = g.FaceRadius / 22.0f;
  g.HourLength = RoundedLength(g.FaceRadius * 0.52f);
  g.MinuteLength = RoundedLength(g.FaceRadius * 0.62f);
  g.SecondLength = RoundedLength(g.FaceRadius * 0.65f);
  g.SecondTail = RoundedLength(static_cast<float>(g.SecondLength) / 4.0f);
  g.HandTail = RoundedLength(static_cast<float>(g.SecondTail) / 2.0f);  // 5.5 -> 6
  g.TopMarkerY =
      g.CentreY - (static_cast<float>(g.SecondLength) + g.MarkerRadius * 1.25f);
  g.FaceColour = 1;
  g.HourColour = 2;
  g.MinuteColour = 13;
  g.SecondColour = 12;
  g.Black = 0;
  g.White = 15;
  return g;
}

}  // namespace

void ClockFace::DrawFace() {
  geometry_ = ComputeGeometry();
  const ClockGeometry& g = geometry_;
  Screen& screen = console_.screen();

  screen.DrawCircle(g.CentreX, g.CentreY, g.FaceRadius, Colour(g.FaceColour));
  screen.DrawCircle(g.CentreX, g.CentreY, g.FaceRadius + 3, kRimColour);
  // The blue circle is no border for this fill: everything up to the inner
  // rim turns blue.
  screen.FloodFill(g.CentreX, g.CentreY, Colour(g.FaceColour), kRimColour);
  // Between the inner and the outer rim a thin ring keeps its colour.
  screen.DrawCircle(g.CentreX, g.CentreY, g.FaceRadius + 6, kRimColour);

  for (const Marker& m : kMarkers) {
    const float x = g.CentreX + m.dx;
    const float y = g.TopMarkerY + m.dy;
    screen.DrawCircle(x, y, g.MarkerRadius, Colour(g.Black));
    screen.FloodFill(x, y, Colour(g.White), Colour(g.Black));
    // The point sets the tick's colour and puts the pen at the marker centre.
    screen.PlotPoint(x, y, kTickColour);
    screen.RunDrawMacro(m.tick);
  }

  // Invisible on the blue disc; it brings the pen back to the centre, where
  // the hands' macros start.
  screen.DrawCircle(g.CentreX, g.CentreY, 1, Colour(g.FaceColour));

  screen.SetTextColour(kNumeralColour);
  for (const Numeral& n : kNumerals) {
    screen.MoveCursor(n.row, n.column);
    screen.PrintText(n.text, false);
  }
}

}  // namespace velm
