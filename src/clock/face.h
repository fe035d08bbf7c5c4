// The clock face: fills ClockGeometry and draws the dial in the top-left
// corner (blue disc, two red rims, four hour markers with ticks, numerals).
#pragma once

#include "clock/clock_geometry.h"
#include "console/console.h"

namespace velm {

class ClockFace {
 public:
  explicit ClockFace(Console& console) : console_(console) {}

  // Sets ClockGeometry, then draws. On return the text colour is 5 and the
  // pen is at the centre (101, 70) with both fractions one half.
  void DrawFace();
  [[nodiscard]] const ClockGeometry& Geometry() const { return geometry_; }

 private:
  Console& console_;
  ClockGeometry geometry_;
};

}  // namespace velm
