// The hour, minute and second hands and the hub. A hand is three draw
// macros from the clock centre: its colour, the stroke towards its angle and
// the tail the opposite way, both with N so the pen stays at the centre.
// The macros read the angle through a variable reference, so the macro
// interpreter does the rounding to whole degrees.
#include "clock/hands.h"

#include <array>
#include <string>

#include "console/rounding.h"
#include "console/text.h"

namespace velm {

HandMacros MakeHandMacros(float colour, std::int16_t length, std::int16_t tail,
                          std::string_view angle_name) {
  const std::string turn = "TA=" + std::string(angle_name) + ";";
  return {"C" + NumberText(RoundHalfEven(colour)), turn + "NU" + NumberText(length),
          turn + "ND" + NumberText(tail)};
}

namespace {

// Draws one hand in `colour` at the angle held in `angle`, which the macros
// read under `name` when they run.
void DrawHand(Screen& screen, float colour, std::int16_t length, std::int16_t tail,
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

  DrawHand(screen, g.FaceColour, g.HourLength, g.HandTail, "OldHourAngle", OldHourAngle_);
  HourAngle_ = 360.0f - (30.0f * time_.HourValue + time_.MinuteValue / 2.0f);
  DrawHand(screen, g.HourColour, g.HourLength, g.HandTail, "HourAngle", HourAngle_);
  OldHourAngle_ = HourAngle_;

  DrawHand(screen, g.FaceColour, g.MinuteLength, g.HandTail, "OldMinuteAngle",
           OldMinuteAngle_);
  MinuteAngle_ = 360.0f - 6.0f * time_.MinuteValue;
  DrawHand(screen, g.MinuteColour, g.MinuteLength, g.HandTail, "MinuteAngle", MinuteAngle_);
  OldMinuteAngle_ = MinuteAngle_;
}

void ClockHands::DrawSecondHand(const ClockGeometry& g, Readouts& readouts, float CentreColumn) {
  Screen& screen = console_.screen();
  // Both bounds included, on the unrounded angles.
  const auto within = [](float angle, float target, float below, float above) {
    return target - below <= angle && angle <= target + above;
  };

  SecondValue_ = LeadingNumber(LastChars(console_.TimeOfDay(), 2));

  SecondAngle_ = 360.0f - 6.0f * OldSecondValue_;
  DrawHand(screen, g.FaceColour, g.SecondLength, g.SecondTail, "SecondAngle", SecondAngle_);
  // The erase may have crossed the minute or hour hand: draw them again.
  if (within(SecondAngle_, MinuteAngle_, 1, 3)) DrawHourMinuteHands(g, time_);
  if (within(SecondAngle_, HourAngle_, 3, 3)) DrawHourMinuteHands(g, time_);

  OldSecondValue_ = SecondValue_;
  SecondAngle_ = 360.0f - 6.0f * SecondValue_;
  DrawHand(screen, g.SecondColour, g.SecondLength, g.SecondTail, "SecondAngle", SecondAngle_);
  // Where the second hand lies on the minute or hour hand, those stay on top.
  if (within(SecondAngle_, MinuteAngle_, 3, 3)) DrawHourMinuteHands(g, time_);
  if (within(SecondAngle_, HourAngle_, 3, 3)) DrawHourMinuteHands(g, time_);

  // The hub: a white ring filled black; both leave the pen at the centre.
  screen.DrawCircle(g.CentreX, g.CentreY, g.MarkerRadius * 0.75f,
                    static_cast<int>(RoundHalfEven(g.White)));
  screen.FloodFill(g.CentreX, g.CentreY, static_cast<int>(RoundHalfEven(g.Black)),
                   static_cast<int>(RoundHalfEven(g.White)));

  readouts.ShowTwelveHour(CentreColumn);
}

}  // namespace velm
