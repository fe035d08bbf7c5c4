// A clock display on the virtual platform for the clock tests: a console with
// the real font and the clock display, with the calls the driver makes and
// helpers to read pixels and text cells back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "clock/clock_display.h"
#include "support/console_rig.h"
#include "support/screen_text.h"

namespace velm::test {

struct ClockRig : ConsoleRig {
  explicit ClockRig(std::int64_t ns_of_day = At(10, 8, 37))
      : ConsoleRig(StartingAt(ns_of_day), "", RigFont::kReal) {
    screen().SetScreenMode(9);
    screen().ClearScreen();
  }

  [[nodiscard]] std::uint8_t at(int x, int y) const { return frame().at(x, y); }

  // UpdateAllHands for the time now, as the driver makes it.
  void UpdateAllHands() {
    const std::string now = console.TimeOfDay();
    time = clock.UpdateAllHands(now, MidChars(now, 4, 2), centre_column);
  }
  void DrawSecondHand() { clock.DrawSecondHand(centre_column); }
  void DrawHourMinuteHands() { clock.DrawHourMinuteHands(time); }
  void ShowTwelveHour() { clock.readouts().ShowTwelveHour(centre_column); }
  [[nodiscard]] const ClockGeometry& geometry() const { return clock.face().Geometry(); }
  [[nodiscard]] const ClockHands& hands() const { return clock.hands(); }
  Readouts& readouts() { return clock.readouts(); }
  // Lets simulated time run on by `ns` (the wall clock moves with it).
  void Advance(std::int64_t ns) { console.Pause(ns); }

  // True when text cell (row, column) shows `ch` in `colour` on black.
  [[nodiscard]] bool CellShows(int row, int column, char ch, int colour) const {
    return TextShows(row, column, std::string_view(&ch, 1), colour);
  }
  // True when `text` is shown from (row, column) on, in `colour`.
  [[nodiscard]] bool TextShows(int row, int column, std::string_view text, int colour) const {
    return !FindTextMismatch(frame(), font, row, column, text, colour).has_value();
  }

  float centre_column = 40;
  HandTime time;
  ClockDisplay clock{console};
};

}  // namespace velm::test
