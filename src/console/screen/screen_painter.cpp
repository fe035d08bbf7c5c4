// Rasterisation of points, lines, rectangles, circles and the flood fill
// onto the framebuffer, clipped to the screen.
#include "console/screen/screen_painter.h"

#include <algorithm>
#include <vector>

namespace velm {

namespace {

bool PatternBit(std::uint16_t pattern, std::int64_t index) {
  return ((pattern >> (15 - index % 16)) & 1U) != 0;
}

}  // namespace

int CircleHeight(int radius) {
  // 187 r / 256 with an exact half going to the even neighbour.
  const std::int64_t scaled = std::int64_t{radius} * 187;
  std::int64_t whole = scaled / 256;
  const std::int64_t rest = scaled % 256;
  if (rest > 128 || (rest == 128 && whole % 2 != 0)) ++whole;
  return static_cast<int>(whole);
}

void ScreenPainter::Set(int x, int y, std::uint8_t colour) {
  if (frame_.at(x, y) == colour) return;
  frame_.set(x, y, colour);
  dirty_ = dirty_.united(Rect{x, y, x, y});
}

void ScreenPainter::Plot(int x, int y, std::uint8_t colour) {
  if (Framebuffer::OnScreen(x, y)) Set(x, y, colour);
}

void ScreenPainter::HorizontalRun(int x1, int x2, int y, std::uint8_t colour) {
  if (y < 0 || y >= kScreenHeight) return;
  const int from = std::max(x1, 0);
  const int to = std::min(x2, kScreenWidth - 1);
  for (int x = from; x <= to; ++x) Set(x, y, colour);
}

std::int64_t ScreenPainter::Line(Point from, Point to, std::uint8_t colour, std::uint16_t pattern,
                                 std::int64_t first_bit) {
  // Work along the major axis: step i (0..n) moves the major coordinate by
  // one and puts the minor one at round(i * minor_length / n). This is the
  // pixel set of Bresenham's algorithm in closed form, which lets the loop
  // visit only the steps whose major coordinate lies on the screen.
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const std::int64_t n = x_major ? adx : ady;
  const std::int64_t minor_length = x_major ? ady : adx;
  const std::int64_t major0 = x_major ? from.x : from.y;
  const std::int64_t minor0 = x_major ? from.y : from.x;
  const std::int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t major_limit = (x_major ? kScreenWidth : kScreenHeight) - 1;

  // Steps whose major coordinate lies in 0..major_limit.
  std::int64_t first = major_step > 0 ? -major0 : major0 - major_limit;
  std::int64_t last = major_step > 0 ? major_limit - major0 : major0;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, n);

  for (std::int64_t i = first; i <= last; ++i) {
    if (!PatternBit(pattern, first_bit + i)) continue;
    const std::int64_t minor =
        n == 0 ? minor0 : minor0 + minor_step * ((2 * i * minor_length + n) / (2 * n));
    const std::int64_t major = major0 + major_step * i;
    const std::int64_t x = x_major ? major : minor;
    const std::int64_t y = x_major ? minor : major;
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      Set(static_cast<int>(x), static_cast<int>(y), colour);
    }
  }
  return n + 1;
}

void ScreenPainter::BoxOutline(Point a, Point b, std::uint8_t colour, std::uint16_t pattern) {
  const int x1 = std::min(a.x, b.x);
  const int x2 = std::max(a.x, b.x);
  const int y1 = std::min(a.y, b.y);
  const int y2 = std::max(a.y, b.y);
  if (y1 == y2) {
    Line({x1, y1}, {x2, y1}, colour, pattern);
    return;
  }
  if (x1 == x2) {
    Line({x1, y1}, {x1, y2}, colour, pattern);
    return;
  }
  std::int64_t bit = Line({x1, y1}, {x2, y1}, colour, pattern);             // top
  bit += Line({x2, y1 + 1}, {x2, y2}, colour, pattern, bit);                // right
  bit += Line({x2 - 1, y2}, {x1, y2}, colour, pattern, bit);                // bottom
  if (y2 - y1 > 1) Line({x1, y2 - 1}, {x1, y1 + 1}, colour, pattern, bit);  // left
}

void ScreenPainter::FilledBox(Point a, Point b, std::uint8_t colour) {
  const Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const Rect visible = box.intersected(kScreenRect);
  if (visible.empty()) return;
  for (int y = visible.y1; y <= visible.y2; ++y) HorizontalRun(visible.x1, visible.x2, y, colour);
}

void ScreenPainter::Circle(Point c, int radius, std::uint8_t colour) {
  const int rx = radius;
  const int ry = CircleHeight(radius);
  if (rx == 0) {
    Plot(c.x, c.y, colour);
    return;
  }
  const auto plot4 = [&](std::int64_t x, std::int64_t y) {
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    Plot(c.x + px, c.y + py, colour);
    Plot(c.x - px, c.y + py, colour);
    Plot(c.x + px, c.y - py, colour);
    Plot(c.x - px, c.y - py, colour);
  };

  // The ideal curve is x^2 / rx^2 + y^2 / (rx a)^2 = 1 with a = 187/256,
  // that is kA x^2 + kB y^2 = kA rx^2: exact in integers (below 2^50 for
  // radii up to 32767). The trace walks one quadrant from the top pixel,
  // always to an 8-neighbour, taking the pixel nearest to the curve along
  // the axis it does not step on.
  constexpr std::int64_t kA = 187 * 187;
  constexpr std::int64_t kB = 256 * 256;
  const std::int64_t r2 = std::int64_t{rx} * rx;
  std::int64_t x = 0;
  std::int64_t y = ry;

  // The flat part, one column per step: stay on row y while the curve at
  // column x + 1 lies at or above y - 1/2.
  while (kA * x < kB * y) {
    plot4(x, y);
    const std::int64_t next = x + 1;
    if (4 * kA * (r2 - next * next) < kB * (2 * y - 1) * (2 * y - 1)) --y;
    x = next;
  }
  // The steep part, one row per step: move out to column x + 1 when the
  // curve at row y - 1 lies at or beyond x + 1/2.
  while (true) {
    plot4(x, y);
    if (y == 0) break;
    const std::int64_t next = y - 1;
    if (4 * (kA * r2 - kB * next * next) >= kA * (2 * x + 1) * (2 * x + 1)) ++x;
    y = next;
  }
  // Close the outline along the axis out to rx (only small circles stop short).
  for (std::int64_t tip = x + 1; tip <= rx; ++tip) plot4(tip, 0);
}

void ScreenPainter::FloodFill(Point start, std::uint8_t paint, std::uint8_t border) {
  if (!Framebuffer::OnScreen(start.x, start.y)) return;
  if (frame_.at(start.x, start.y) == border) return;

  std::vector<bool> visited(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, false);
  const auto index = [](int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  };
  const auto open = [&](int x, int y) {
    return !visited[index(x, y)] && frame_.at(x, y) != border;
  };

  std::vector<Point> seeds{start};
  while (!seeds.empty()) {
    const Point s = seeds.back();
    seeds.pop_back();
    if (!open(s.x, s.y)) continue;

    int left = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    int right = s.x;
    while (right < kScreenWidth - 1 && open(right + 1, s.y)) ++right;
    for (int x = left; x <= right; ++x) {
      visited[index(x, s.y)] = true;
      Set(x, s.y, paint);
    }

    // One seed for each run of open pixels just above and below the span.
    for (const int y : {s.y - 1, s.y + 1}) {
      if (y < 0 || y >= kScreenHeight) continue;
      bool in_run = false;
      for (int x = left; x <= right; ++x) {
        const bool o = open(x, y);
        if (o && !in_run) seeds.push_back({x, y});
        in_run = o;
      }
    }
  }
}

}  // namespace velm
