// The screen as a window shows it, one for every window of every platform
// (SDL's, velm's own Wayland window, the page's canvas): the frame last
// shown, the scaler that fits it to the window (scaler.h) and the 16
// colours in the window's pixel format.
//
// A present goes the same way everywhere: the areas where the new frame
// differs from the one shown (changed_areas.h) are copied into it, and the
// window pixels that show them are returned for the window to draw (Draw)
// and send on as it does. A new size, or a new pixel format, is the
// window's to notice; it then draws its whole area again.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/scaled_view/scaler.h"

namespace velm {

// Where a window's 32-bit pixels keep their 8-bit channels, and the bits
// that make a pixel opaque (0 when it has no alpha).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t opaque = 0;
};

// The palette (palette.h) and black in `layout`.
[[nodiscard]] TargetColours ColoursFor(const PixelLayout& layout);

class ScaledView {
 public:
  explicit ScaledView(const PixelLayout& layout = {}) : colours_(ColoursFor(layout)) {}

  // The window now has this many pixels (none: nothing is drawn).
  void Resize(int width, int height) { scaler_.Resize(width, height); }
  // The window's pixels are now in `layout`.
  void SetLayout(const PixelLayout& layout) { colours_ = ColoursFor(layout); }

  // Takes in `frame`, of which only the pixels inside `changed` differ from
  // the frame taken before, and returns the window areas that now show
  // something else (inside the window, none empty, at most
  // kMaxChangedAreas).
  [[nodiscard]] std::vector<Rect> Take(const Framebuffer& frame, Rect changed);

  // Draws the window pixels inside `area` (clipped to the window) from the
  // frame shown into `target`, which is the window's size.
  void Draw(Rect area, const PixelTarget& target);

  [[nodiscard]] int width() const { return scaler_.window_width(); }
  [[nodiscard]] int height() const { return scaler_.window_height(); }
  // The whole window, as an area (empty when it has no pixels).
  [[nodiscard]] Rect whole() const { return {0, 0, width() - 1, height() - 1}; }
  [[nodiscard]] const TargetColours& colours() const { return colours_; }
  // The frame as last taken in (what the window shows, before scaling).
  [[nodiscard]] const Framebuffer& shown() const { return shown_; }

 private:
  Framebuffer shown_;
  Scaler scaler_;
  TargetColours colours_;
};

}  // namespace velm
