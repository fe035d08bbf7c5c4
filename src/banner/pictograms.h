// The computer and bell pictograms: drawn once in the top-left corner,
// captured into two image buffers, wiped, placed three times in the banner,
// and flashed at random places with exclusive-or puts.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/screen/image_buffer.h"

namespace velm {

// How long the flashed images stay up in each cycle: about one clock tick,
// long enough to be seen on a 60 Hz display.
inline constexpr std::int64_t kFlashPauseNs = 55'000'000;

class Pictograms {
 public:
  explicit Pictograms(Console& console) : console_(console) {}

  // Draws the computer inside (0, 0)-(40, 40) and the bell inside
  // (0, 70)-(40, 140), captures them, wipes both rectangles back to colour 0
  // and puts three computer-over-bell pairs into the banner.
  void BuildPictograms();
  // 12 cycles of four images put at random places, a pause of
  // kFlashPauseNs, and the same four puts again; the screen is unchanged
  // afterwards. Draws 96 random values. BuildPictograms must have run.
  void FlashSprites();

  // The 41 x 41 capture of the computer (non-zero pixels in rows 14-40) and
  // the 41 x 71 capture of the bell (rows 2-30).
  [[nodiscard]] const ImageBuffer& ComputerImage() const { return computer_image_; }
  [[nodiscard]] const ImageBuffer& BellImage() const { return bell_image_; }

 private:
  void DrawComputer();
  void DrawBell();

  Console& console_;
  ImageBuffer computer_image_;
  ImageBuffer bell_image_;
};

// The bell's capture as BuildPictograms makes it, drawn on a blank screen of
// its own (for the program's icon, which needs no console).
[[nodiscard]] ImageBuffer BellPictogram();

}  // namespace velm
