// Comparing two frames tile by tile and joining the changed tiles into
// rectangles.
#include "platform/scaled_view/changed_areas.h"

#include <algorithm>
#include <cstring>

namespace velm {

namespace {

// Whether the frames differ anywhere inside `r` (on screen, not empty).
bool Differ(const Framebuffer& a, const Framebuffer& b, Rect r) {
  for (int y = r.y1; y <= r.y2; ++y) {
    if (std::memcmp(a.row(y) + r.x1, b.row(y) + r.x1, static_cast<std::size_t>(r.width())) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Rect> ChangedAreas(const Framebuffer& before, const Framebuffer& after, Rect area) {
  const Rect clip = area.intersected(kScreenRect);
  std::vector<Rect> out;
  if (clip.empty()) return out;
  const int first_column = clip.x1 / kChangeTileWidth;
  const int last_column = clip.x2 / kChangeTileWidth;
  // Rectangles still open at their bottom: they may grow by the next row.
  std::vector<std::size_t> open;
  std::vector<std::size_t> next_open;
  for (int ty = clip.y1 / kChangeTileHeight; ty <= clip.y2 / kChangeTileHeight; ++ty) {
    const int y1 = std::max(ty * kChangeTileHeight, clip.y1);
    const int y2 = std::min(ty * kChangeTileHeight + kChangeTileHeight - 1, clip.y2);
    next_open.clear();
    int tx = first_column;
    while (tx <= last_column) {
      auto tile = [&](int column) {
        return Rect{std::max(column * kChangeTileWidth, clip.x1), y1,
                    std::min(column * kChangeTileWidth + kChangeTileWidth - 1, clip.x2), y2};
      };
      if (!Differ(before, after, tile(tx))) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end + 1 <= last_column && Differ(before, after, tile(end + 1))) ++end;
      const Rect run{tile(tx).x1, y1, tile(end).x2, y2};
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return out[i].x1 == run.x1 && out[i].x2 == run.x2;
      });
      if (above != open.end()) {
        out[*above].y2 = y2;
        next_open.push_back(*above);
      } else {
        next_open.push_back(out.size());
        out.push_back(run);
      }
      tx = end + 1;
    }
    open.swap(next_open);
  }
  if (out.size() > kMaxChangedAreas) {
    Rect all = out.front();
    for (const Rect& r : out) all = all.united(r);
    out.assign(1, all);
  }
  return out;
}

}  // namespace velm
