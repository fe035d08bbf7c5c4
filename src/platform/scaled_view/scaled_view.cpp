// The frame shown, its changed areas in window pixels, and the one palette
// table in any window's pixel format.
#include "platform/scaled_view/scaled_view.h"

#include "console/screen/palette.h"
#include "platform/scaled_view/changed_areas.h"

namespace velm {

TargetColours ColoursFor(const PixelLayout& layout) {
  const auto pixel = [&layout](std::uint32_t rgb) {
    const std::uint32_t red = rgb >> 16 & 0xFFu;
    const std::uint32_t green = rgb >> 8 & 0xFFu;
    const std::uint32_t blue = rgb & 0xFFu;
    return red << layout.red_shift | green << layout.green_shift | blue << layout.blue_shift |
           layout.opaque;
  };
  TargetColours colours;
  for (std::size_t i = 0; i < kPalette.size(); ++i) colours.palette[i] = pixel(kPalette[i]);
  colours.black = pixel(0);
  return colours;
}

std::vector<Rect> ScaledView::Take(const Framebuffer& frame, Rect changed) {
  const std::vector<Rect> parts = ChangedAreas(shown_, frame, changed);
  shown_.CopyFrom(frame, changed);  // the rest is the same already
  std::vector<Rect> areas;
  areas.reserve(parts.size());
  for (const Rect& part : parts) {
    const Rect area = scaler_.WindowAreaOf(part).intersected(whole());
    if (!area.empty()) areas.push_back(area);
  }
  return areas;
}

void ScaledView::Draw(Rect area, const PixelTarget& target) {
  scaler_.Draw(shown_, colours_, area, target);
}

}  // namespace velm
