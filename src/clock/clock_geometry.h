// ClockGeometry: the centre, sizes and colour roles of the analog clock,
// computed once by DrawFace and then only read (by the hands).
#pragma once

#include <cstdint>

namespace velm {

struct ClockGeometry {
  float centre_x = 0;
  float centre_y = 0;
  float face_radius = 0;
  float marker_radius = 0;
  std::int16_t hour_length = 0;
  std::int16_t minute_length = 0;
  std::int16_t second_length = 0;
  std::int16_t second_tail = 0;
  std::int16_t hand_tail = 0;
  float top_marker_y = 0;
  float face_colour = 0;
  float hour_colour = 0;
  float minute_colour = 0;
  float second_colour = 0;
  float black = 0;
  float white = 0;
};

}  // namespace velm
