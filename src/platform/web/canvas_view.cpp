#include "platform/web/canvas_view.h"

#include <emscripten.h>

#include <algorithm>

#include "console/screen/palette.h"
#include "platform/common/changed_areas.h"

namespace velm {

namespace {

// Copies the rectangle (x, y, w, h) of the RGBA pixels at `pixels` (a
// canvas-sized buffer) onto the page's canvas.
EM_JS(void, PutCanvasPixels,
      (const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h), {
        const canvas = Module.velm.canvas;
        if (canvas.width !== width || canvas.height !== height) return;
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
        const image = new ImageData(bytes, width, height);
        Module.velm.context.putImageData(image, 0, 0, x, y, w, h);
      });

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
    PutCanvasPixels(pixels_.data(), width, height, r.x1, r.y1, r.width(), r.height());
  }
}

}  // namespace velm
