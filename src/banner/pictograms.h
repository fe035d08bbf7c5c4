// The computer and bell pictograms: drawn once in the top-left corner,
// captured into two image buffers, wiped, placed three times in the banner,
// and flashed at random places with exclusive-or puts.
#pragma once

#include "console/console.h"
#include "console/image_buffer.h"

namespace velm {

// How long the flashed images stay up in each cycle: about one clock tick,
// long enough to be seen on a 60 Hz display.
inline constexpr std::int64_t kFlashPauseNs = 55'000'000;

class Pictograms {
 public:
  explicit Pictograms(Console& console) : console_(console) {}

  void BuildPictograms();
  // 12 cycles of four images up, a pause, and the same four puts again; the
  // screen is unchanged afterwards. Draws 96 random values.
  void FlashSprites();

  [[nodiscard]] const ImageBuffer& ComputerImage() const { return ComputerImage_; }
  [[nodiscard]] const ImageBuffer& BellImage() const { return BellImage_; }

 private:
  Console& console_;
  ImageBuffer ComputerImage_;
  ImageBuffer BellImage_;
};

}  // namespace velm
