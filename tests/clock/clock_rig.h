// A clock display on the virtual platform for the clock tests: a console with
// the real font, the face, the readouts and the hands wired as the driver
// wires them, plus helpers to read pixels and text cells back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/clock_display.h"
#include "console/console.h"
#include "console/font.h"
#include "console/framebuffer.h"
#include "console/text.h"
#include "console/virtual/virtual_platform.h"

namespace velm::test {

inline constexpr std::int64_t kMs = 1'000'000;
inline constexpr std::int64_t kSec = 1'000 * kMs;

// Nanoseconds of the day for h:m:s plus `ms` milliseconds.
constexpr std::int64_t At(int h, int m, int s, int ms = 0) {
  return ((h * 60LL + m) * 60LL + s) * kSec + ms * kMs;
}

inline VirtualPlatform::Script StartingAt(std::int64_t ns_of_day) {
  VirtualPlatform::Script script;
  script.start_ns_of_day = ns_of_day;
  return script;
}

struct ClockRig {
  explicit ClockRig(std::int64_t ns_of_day = At(10, 8, 37))
      : platform(StartingAt(ns_of_day)), console(platform, font, "") {
    screen().SetScreenMode(9);
    screen().ClearScreen();
  }

  Screen& screen() { return console.screen(); }
  [[nodiscard]] std::uint8_t at(int x, int y) const { return console.screen().Frame().at(x, y); }

  // UpdateAllHands for the time now, as the driver makes it.
  void UpdateAllHands() {
    const std::string now = console.TimeOfDay();
    time = clock.UpdateAllHands(now, MidChars(now, 4, 2), CentreColumn);
  }
  void DrawSecondHand() { clock.DrawSecondHand(CentreColumn); }
  void DrawHourMinuteHands() { clock.DrawHourMinuteHands(time); }
  void ShowTwelveHour() { clock.readouts().ShowTwelveHour(CentreColumn); }
  [[nodiscard]] const ClockGeometry& geometry() const { return clock.face().Geometry(); }
  [[nodiscard]] const ClockHands& hands() const { return clock.hands(); }
  Readouts& readouts() { return clock.readouts(); }
  // Lets simulated time run on by `ns` (the wall clock moves with it).
  void Advance(std::int64_t ns) { console.Pause(ns); }

  // True when text cell (row, column) shows `ch` in `colour` on black.
  [[nodiscard]] bool CellShows(int row, int column, char ch, int colour) const {
    const Glyph& glyph = font.glyph(static_cast<std::uint8_t>(ch));
    for (int gy = 0; gy < kCellHeight; ++gy) {
      for (int gx = 0; gx < kCellWidth; ++gx) {
        const bool ink = (glyph[gy] >> (7 - gx)) & 1;
        const int x = (column - 1) * kCellWidth + gx;
        const int y = (row - 1) * kCellHeight + gy;
        if (at(x, y) != (ink ? colour : 0)) return false;
      }
    }
    return true;
  }
  // True when `text` is shown from (row, column) on, in `colour`.
  [[nodiscard]] bool TextShows(int row, int column, std::string_view text, int colour) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!CellShows(row, column + static_cast<int>(i), text[i], colour)) return false;
    }
    return true;
  }

  Font font = Font::Load(DefaultFontPath());
  VirtualPlatform platform;
  Console console;
  float CentreColumn = 40;
  HandTime time;
  ClockDisplay clock{console};
};

}  // namespace velm::test
