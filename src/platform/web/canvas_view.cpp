// The page's screen: the shown frame's changed areas scaled into the
// canvas's RGBA pixels and handed to the canvas by the page's script.
#include "platform/web/canvas_view.h"

#include <algorithm>

#include "console/screen/palette.h"
#include "platform/scaled_view/changed_areas.h"
#include "platform/web/page_script.h"

namespace velm {

namespace {

// Canvas pixels are bytes R, G, B, A in memory: a little-endian 0xAABBGGRR.
constexpr std::uint32_t Rgba(std::uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

}  // namespace

CanvasView::CanvasView() {
  for (std::size_t i = 0; i < kPalette.size(); ++i) colours_.palette[i] = Rgba(kPalette[i]);
  colours_.black = Rgba(0);
}

void CanvasView::Show(const Framebuffer& frame, Rect changed) {
  const std::vector<Rect> parts = ChangedAreas(shown_, frame, changed);
  shown_.CopyFrom(frame, changed);
  std::vector<Rect> areas;
  areas.reserve(parts.size());
  for (const Rect& part : parts) areas.push_back(scaler_.WindowAreaOf(part));
  Draw(areas);
}

void CanvasView::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  scaler_.Resize(width, height);
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colours_.black);
  Draw({Rect{0, 0, width - 1, height - 1}});
}

void CanvasView::Draw(const std::vector<Rect>& canvas_areas) {
  const int width = scaler_.window_width();
  const int height = scaler_.window_height();
  if (width <= 0 || height <= 0) return;
  const PixelTarget target{pixels_.data(), width, width, height};
  const Rect canvas{0, 0, width - 1, height - 1};
  for (const Rect& area : canvas_areas) {
    const Rect r = area.intersected(canvas);
    if (r.empty()) continue;
    scaler_.Draw(shown_, colours_, r, target);
    PagePutPixels(pixels_.data(), width, height, r.x1, r.y1, r.width(), r.height());
  }
}

}  // namespace velm
