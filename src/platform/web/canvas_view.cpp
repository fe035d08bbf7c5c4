// The page's screen: the shown frame's changed areas scaled into the
// canvas's RGBA pixels and handed to the canvas by the page's script.
#include "platform/web/canvas_view.h"

#include <algorithm>

#include "platform/web/page_script.h"

namespace velm {

namespace {

// Canvas pixels are bytes R, G, B, A in memory: a little-endian 0xAABBGGRR.
constexpr PixelLayout kCanvasLayout{0, 8, 16, 0xFF000000u};

}  // namespace

CanvasView::CanvasView() : view_(kCanvasLayout) {}

void CanvasView::Show(const Framebuffer& frame, Rect changed) { Draw(view_.Take(frame, changed)); }

void CanvasView::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  view_.Resize(width, height);
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 view_.colours().black);
  Draw({view_.whole()});
}

void CanvasView::Draw(const std::vector<Rect>& canvas_areas) {
  const int width = view_.width();
  const int height = view_.height();
  if (width <= 0 || height <= 0) return;
  const PixelTarget target{pixels_.data(), width, width, height};
  for (const Rect& area : canvas_areas) {
    const Rect r = area.intersected(view_.whole());
    if (r.empty()) continue;
    view_.Draw(r, target);
    PagePutPixels(pixels_.data(), width, height, r.x1, r.y1, r.width(), r.height());
  }
}

}  // namespace velm
