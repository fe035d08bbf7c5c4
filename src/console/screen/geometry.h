// Small value types for screen positions and regions, in whole pixels.
#pragma once

#include <algorithm>

namespace velm {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle of pixels with both corners included: x1..x2, y1..y2.
// An empty rectangle has x2 < x1.
struct Rect {
  int x1 = 0;
  int y1 = 0;
  int x2 = -1;
  int y2 = -1;

  [[nodiscard]] bool empty() const { return x2 < x1 || y2 < y1; }
  [[nodiscard]] int width() const { return empty() ? 0 : x2 - x1 + 1; }
  [[nodiscard]] int height() const { return empty() ? 0 : y2 - y1 + 1; }
  [[nodiscard]] bool contains(Point p) const {
    return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
  }
  // The smallest rectangle that holds both.
  [[nodiscard]] Rect united(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x1, o.x1), std::min(y1, o.y1), std::max(x2, o.x2), std::max(y2, o.y2)};
  }
  [[nodiscard]] Rect intersected(const Rect& o) const {
    return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace velm
