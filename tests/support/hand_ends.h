// Where the clock hands' macros end, drawn from the clock centre (101, 70):
// the tips of strokes of 36 (hour), 43 (minute) and 45 (second) pixels and
// the ends of tails of 6 and 11 pixels, at the angles the hands pass that
// turn the macro's axes onto each other and one between. Worked out by hand:
// a move of L pixels up, turned by the angle a anticlockwise, goes
// L sin a / (187/256) pixels left (the macros' aspect) and L cos a up from
// the centre and its half-pixel fractions, and ends in the pixel that
// holds that point (a tail goes down the same way): at 330 degrees the
// hour tip is 101.5 + 24.64 across, 70.5 - 31.18 down, pixel (126, 39).
#pragma once

#include <array>

#include "console/screen/geometry.h"

namespace velm::test {

struct HandEnds {
  float angle;
  Point hour_tip, minute_tip, second_tip, tail6, tail11;
};

inline constexpr std::array<HandEnds, 7> kHandEnds = {{
    {360, {101, 34}, {101, 27}, {101, 25}, {101, 76}, {101, 81}},
    {0, {101, 34}, {101, 27}, {101, 25}, {101, 76}, {101, 81}},
    {-360, {101, 34}, {101, 27}, {101, 25}, {101, 76}, {101, 81}},
    {330, {126, 39}, {130, 33}, {132, 31}, {97, 75}, {93, 80}},
    {270, {150, 70}, {160, 70}, {163, 70}, {93, 70}, {86, 70}},
    {180, {101, 106}, {101, 113}, {101, 115}, {101, 64}, {101, 59}},
    {90, {52, 70}, {42, 70}, {39, 70}, {109, 70}, {116, 70}},
}};

}  // namespace velm::test
