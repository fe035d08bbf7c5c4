// ClockGeometry: the centre, sizes and colour roles of the analog clock,
// computed once by DrawFace and then only read (by the hands).
#pragma once

#include <cstdint>

namespace velm {

struct ClockGeometry {
  float CentreX = 0;
  float CentreY = 0;
  float FaceRadius = 0;
  float MarkerRadius = 0;
  std::int16_t HourLength = 0;
  std::int16_t MinuteLength = 0;
  std::int16_t SecondLength = 0;
  std::int16_t SecondTail = 0;
  std::int16_t HandTail = 0;
  float TopMarkerY = 0;
  float FaceColour = 0;
  float HourColour = 0;
  float MinuteColour = 0;
  float SecondColour = 0;
  float Black = 0;
  float White = 0;
};

}  // namespace velm
