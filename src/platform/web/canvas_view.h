// The page's screen: the 640 x 350 framebuffer scaled crisply onto the
// canvas through the scaled view the desktop's windows use too
// (scaled_view.h), only the changed areas redrawn and handed to the canvas.
// The canvas keeps the 4:3 shape; its pixels are the device's (its CSS size
// times the device pixel ratio), so the screen is as sharp as in the
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/scaled_view/scaled_view.h"

namespace velm {

class CanvasView {
 public:
  CanvasView();

  // Draws what changed inside `changed` since the last frame shown.
  void Show(const Framebuffer& frame, Rect changed);
  // The canvas now has this many pixels: everything is drawn again.
  void Resize(int width, int height);

  // The frame as last shown (what the canvas holds, before scaling).
  [[nodiscard]] const Framebuffer& shown() const { return view_.shown(); }

 private:
  void Draw(const std::vector<Rect>& canvas_areas);

  ScaledView view_;
  std::vector<std::uint32_t> pixels_;  // the canvas's RGBA pixels
};

}  // namespace velm
