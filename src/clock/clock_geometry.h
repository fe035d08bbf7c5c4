// ClockGeometry: the centre, sizes and colour roles of the analog clock,
// set once by DrawFace and then only read (by the hands). The centre and
// the colours are fixed whole numbers; the radii and the top marker's
// height are worked out in single precision, as the design does, and the
// hands' lengths are rounded from them.
#pragma once

#include <cstdint>

#include "console/screen/palette.h"

namespace velm {

struct ClockGeometry {
  int centre_x = 0;
  int centre_y = 0;
  float face_radius = 0;
  float marker_radius = 0;
  std::int16_t hour_length = 0;
  std::int16_t minute_length = 0;
  std::int16_t second_length = 0;
  std::int16_t second_tail = 0;
  std::int16_t hand_tail = 0;
  float top_marker_y = 0;
  Colour face_colour = kBlack;
  Colour hour_colour = kBlack;
  Colour minute_colour = kBlack;
  Colour second_colour = kBlack;
  Colour black = kBlack;
  Colour white = kBlack;
};

}  // namespace velm
