// The hour, minute and second hands and the hub. A hand is three draw
// macros from the clock centre: its colour, the stroke towards its angle and
// the tail the opposite way, both with N so the pen stays at the centre.
// The macros read the angle through a variable reference, so the macro
// interpreter does the rounding to whole degrees.
#include "clock/hands.h"

#include <array>
#include <string>

#include "base/text.h"

namespace velm {

HandMacros MakeHandMacros(int colour, std::int16_t length, std::int16_t tail,
                          std::string_view angle_name) {
  const std::string turn = "TA=" + std::string(angle_name) + ";";
  return {"C" + NumberText(colour), turn + "NU" + NumberText(length),
          turn + "ND" + NumberText(tail)};
}

namespace {

// Draws one hand in `colour` at the angle held in `angle`, which the macros
// read under `name` when they run.
void DrawHand(Screen& screen, int colour, std::int16_t length, std::int16_t tail,
              std::string_view name, const float& angle) {
  const std::array<MacroVariable, 1> variables{{{name, &angle}}};
  const HandMacros macros = MakeHandMacros(colour, length, tail, name);
  screen.RunDrawMacro(macros.colour, variables);
  screen.RunDrawMacro(macros.stroke, variables);
  screen.RunDrawMacro(macros.tail, variables);
}

}  // namespace

void ClockHands::DrawHourMinuteHands(const ClockGeometry& g, HandTime time) {
  Screen& screen = console_.screen();
  time_ = time;

  DrawHand(screen, g.face_colour, g.hour_length, g.hand_tail, "OldHourAngle", old_hour_angle_);
  hour_angle_ = 360.0f - (30.0f * time_.hour_value + time_.minute_value / 2.0f);
  DrawHand(screen, g.hour_colour, g.hour_length, g.hand_tail, "HourAngle", hour_angle_);
  old_hour_angle_ = hour_angle_;

  DrawHand(screen, g.face_colour, g.minute_length, g.hand_tail, "OldMinuteAngle",
           old_minute_angle_);
  minute_angle_ = 360.0f - 6.0f * time_.minute_value;
  DrawHand(screen, g.minute_colour, g.minute_length, g.hand_tail, "MinuteAngle", minute_angle_);
  old_minute_angle_ = minute_angle_;
}

void ClockHands::DrawSecondHand(const ClockGeometry& g, Readouts& readouts, float centre_column) {
  Screen& screen = console_.screen();
  // Both bounds included, on the unrounded angles.
  const auto within = [](float angle, float target, float below, float above) {
    return target - below <= angle && angle <= target + above;
  };

  second_value_ = LeadingNumber(LastChars(console_.TimeOfDay(), 2));

  second_angle_ = 360.0f - 6.0f * old_second_value_;
  DrawHand(screen, g.face_colour, g.second_length, g.second_tail, "SecondAngle", second_angle_);
  // The erase may have crossed the minute or hour hand: draw them again.
  if (within(second_angle_, minute_angle_, 1, 3)) DrawHourMinuteHands(g, time_);
  if (within(second_angle_, hour_angle_, 3, 3)) DrawHourMinuteHands(g, time_);

  old_second_value_ = second_value_;
  second_angle_ = 360.0f - 6.0f * second_value_;
  DrawHand(screen, g.second_colour, g.second_length, g.second_tail, "SecondAngle", second_angle_);
  // Where the second hand lies on the minute or hour hand, those stay on top.
  if (within(second_angle_, minute_angle_, 3, 3)) DrawHourMinuteHands(g, time_);
  if (within(second_angle_, hour_angle_, 3, 3)) DrawHourMinuteHands(g, time_);

  // The hub: a white ring filled black; both leave the pen at the centre.
  screen.DrawCircle(g.centre_x, g.centre_y, g.marker_radius * 0.75f, g.white);
  screen.FloodFill(g.centre_x, g.centre_y, g.black, g.white);

  readouts.ShowTwelveHour(centre_column);
}

}  // namespace velm
