// The clock in the top-left corner with its readouts: the face, the hands
// and the texts, and the update that each pass of the main loop makes.
#pragma once

#include <string_view>

#include "clock/face.h"
#include "clock/hands.h"
#include "clock/readouts.h"
#include "console/console.h"

namespace velm {

class ClockDisplay {
 public:
  explicit ClockDisplay(Console& console) : face_(console), readouts_(console), hands_(console) {}

  // UpdateAllHands: DrawSecondHand (ending with the 12-hour readout centred
  // on `centre_column`), then the hour value from `current_time` (its leading
  // number, the hours) and the minute value from `minute_text`, then
  // DrawHourMinuteHands. Returns the values the hands now show.
  HandTime UpdateAllHands(std::string_view current_time, std::string_view minute_text,
                          float centre_column);

  void DrawSecondHand(float centre_column) {
    hands_.DrawSecondHand(face_.Geometry(), readouts_, centre_column);
  }
  void DrawHourMinuteHands(HandTime time) { hands_.DrawHourMinuteHands(face_.Geometry(), time); }

  ClockFace& face() { return face_; }
  [[nodiscard]] const ClockFace& face() const { return face_; }
  Readouts& readouts() { return readouts_; }
  [[nodiscard]] const Readouts& readouts() const { return readouts_; }
  [[nodiscard]] const ClockHands& hands() const { return hands_; }

 private:
  ClockFace face_;
  Readouts readouts_;
  ClockHands hands_;
};

}  // namespace velm
