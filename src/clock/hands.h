// The hour, minute and second hands and the hub. Each hand is drawn by three
// draw macros from the centre and erased by the same macros in the face
// colour at its old angle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/clock_geometry.h"
#include "clock/readouts.h"
#include "console/console.h"

namespace velm {

// The three draw macros of one hand, run in this order with the pen at the
// clock centre: the colour ("C 2"), the stroke towards the angle held in the
// macro variable `angle_name` ("TA=HourAngle;NU 36") and the tail the
// opposite way ("TA=HourAngle;ND 6"). N keeps the pen at the centre.
struct HandMacros {
  std::string colour;
  std::string stroke;
  std::string tail;
};
[[nodiscard]] HandMacros MakeHandMacros(int colour, std::int16_t length, std::int16_t tail,
                                        std::string_view angle_name);

// The hour and minute values that the hour and minute hands show.
struct HandTime {
  float hour_value = 0;    // 0-24
  float minute_value = 0;  // 0-59
};

class ClockHands {
 public:
  explicit ClockHands(Console& console) : console_(console) {}

  // Moves the hour and minute hands to `time`, which is kept for the
  // repairs that the second hand makes.
  void DrawHourMinuteHands(const ClockGeometry& geometry, HandTime time);
  // Reads the seconds itself, moves the second hand, repairs the hands it
  // crosses (at the time they last showed), redraws the hub and ends with
  // the 12-hour readout of `readouts`, centred on `centre_column`.
  void DrawSecondHand(const ClockGeometry& geometry, Readouts& readouts, float centre_column);

  [[nodiscard]] float SecondAngle() const { return second_angle_; }
  [[nodiscard]] float HourAngle() const { return hour_angle_; }
  [[nodiscard]] float MinuteAngle() const { return minute_angle_; }

 private:
  Console& console_;
  HandTime time_;  // as the hour and minute hands were last drawn
  float second_value_ = 0;
  float old_second_value_ = 0;
  float second_angle_ = 0;
  float hour_angle_ = 0;
  float minute_angle_ = 0;
  float old_hour_angle_ = 0;
  float old_minute_angle_ = 0;
};

}  // namespace velm
