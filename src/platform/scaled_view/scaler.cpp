// The letterbox, the area-weighted scale tables and the drawing of the
// scaled screen into 32-bit pixels.
#include "platform/scaled_view/scaler.h"

#include <algorithm>

#include "base/rounding.h"

namespace velm {

namespace {

// a and b blended channel by channel, b weighing w / 256 (0-256). The two
// 16-bit lanes of each half hold one 8-bit channel each, so no product
// overflows into the next channel.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t low =
      ((((a & 0x00FF00FFu) * v) + ((b & 0x00FF00FFu) * w)) >> 8) & 0x00FF00FFu;
  const std::uint32_t high =
      ((((a >> 8) & 0x00FF00FFu) * v) + (((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return low | high;
}

// A weight as a fraction num / den of the next pixel, in 1/256.
int WeightOf(std::int64_t num, std::int64_t den) {
  return static_cast<int>(
      RoundHalfEven(256.0 * static_cast<double>(num) / static_cast<double>(den)));
}

ScaleTap Enlarging(std::int64_t d, std::int64_t n, std::int64_t m) {
  // Output pixel d covers source [d n / m, (d + 1) n / m); at most one
  // boundary between source pixels, b, falls inside it.
  const std::int64_t i = d * n / m;
  const std::int64_t over = (d + 1) * n - (i + 1) * m;  // n x the part past b, in output units
  if (over <= 0) return {static_cast<int>(i), 0};
  const int w = WeightOf(over, n);
  if (w >= 256) return {static_cast<int>(i + 1), 0};
  return {static_cast<int>(i), w};
}

ScaleTap Shrinking(std::int64_t d, std::int64_t n, std::int64_t m) {
  // Linear between the two source pixels around the output pixel's centre,
  // (d + 1/2) n / m - 1/2 = c2 / 2m.
  const std::int64_t c2 = (2 * d + 1) * n - m;
  const std::int64_t i = c2 / (2 * m);
  if (i >= n - 1) return {static_cast<int>(n - 1), 0};
  const int w = WeightOf(c2 - i * 2 * m, 2 * m);
  if (w >= 256) return {static_cast<int>(i + 1), 0};
  return {static_cast<int>(i), w};
}

}  // namespace

Rect Letterbox(int window_width, int window_height) {
  if (window_width <= 0 || window_height <= 0) return {};
  int w = window_width;
  int h = window_height;
  if (static_cast<std::int64_t>(window_width) * kShownHeight <=
      static_cast<std::int64_t>(window_height) * kShownWidth) {
    h = static_cast<int>(
        RoundHalfEven(static_cast<double>(window_width) * kShownHeight / kShownWidth));
  } else {
    w = static_cast<int>(
        RoundHalfEven(static_cast<double>(window_height) * kShownWidth / kShownHeight));
  }
  w = std::clamp(w, 1, window_width);
  h = std::clamp(h, 1, window_height);
  const int x = static_cast<int>(RoundHalfEven((window_width - w) / 2.0));
  const int y = static_cast<int>(RoundHalfEven((window_height - h) / 2.0));
  return {x, y, x + w - 1, y + h - 1};
}

AxisMap::AxisMap(int source, int output) {
  if (source <= 0 || output <= 0) return;
  taps_.reserve(static_cast<std::size_t>(output));
  first_reader_.assign(static_cast<std::size_t>(source), output);
  last_reader_.assign(static_cast<std::size_t>(source), -1);
  auto read_by = [this](int s, int d) {
    first_reader_[static_cast<std::size_t>(s)] =
        std::min(first_reader_[static_cast<std::size_t>(s)], d);
    last_reader_[static_cast<std::size_t>(s)] =
        std::max(last_reader_[static_cast<std::size_t>(s)], d);
  };
  for (int d = 0; d < output; ++d) {
    const ScaleTap tap =
        output >= source ? Enlarging(d, source, output) : Shrinking(d, source, output);
    taps_.push_back(tap);
    read_by(tap.index, d);
    if (tap.weight > 0) read_by(tap.index + 1, d);
  }
}

AxisMap::Range AxisMap::OutputsOf(int first, int last) const {
  Range range{static_cast<int>(taps_.size()), -1};
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(first_reader_.size()) - 1);
  for (int s = first; s <= last; ++s) {
    if (last_reader_[static_cast<std::size_t>(s)] < 0) continue;
    range.first = std::min(range.first, first_reader_[static_cast<std::size_t>(s)]);
    range.last = std::max(range.last, last_reader_[static_cast<std::size_t>(s)]);
  }
  if (range.last < 0) return {};
  return range;
}

void Scaler::Resize(int window_width, int window_height) {
  window_width_ = std::max(window_width, 0);
  window_height_ = std::max(window_height, 0);
  viewport_ = Letterbox(window_width_, window_height_);
  columns_ = AxisMap(kScreenWidth, viewport_.width());
  rows_ = AxisMap(kScreenHeight, viewport_.height());
  line_rows_ = {-1, -1};
}

Rect Scaler::WindowAreaOf(Rect screen_area) const {
  const Rect area = screen_area.intersected(kScreenRect);
  if (area.empty() || viewport_.empty()) return {};
  const AxisMap::Range x = columns_.OutputsOf(area.x1, area.x2);
  const AxisMap::Range y = rows_.OutputsOf(area.y1, area.y2);
  if (x.first > x.last || y.first > y.last) return {};
  return {viewport_.x1 + x.first, viewport_.y1 + y.first, viewport_.x1 + x.last,
          viewport_.y1 + y.last};
}

void Scaler::ScaleRow(const Framebuffer& frame, const TargetColours& colours, int y, int x1, int x2,
                      std::vector<std::uint32_t>& line) const {
  line.resize(static_cast<std::size_t>(x2 - x1 + 1));
  const std::uint8_t* source = frame.row(y);
  const std::vector<ScaleTap>& taps = columns_.taps();
  for (int x = x1; x <= x2; ++x) {
    const ScaleTap tap = taps[static_cast<std::size_t>(x - viewport_.x1)];
    std::uint32_t c = colours.palette[source[tap.index] & 15];
    if (tap.weight > 0) {
      c = Blend(c, colours.palette[source[tap.index + 1] & 15],
                static_cast<std::uint32_t>(tap.weight));
    }
    line[static_cast<std::size_t>(x - x1)] = c;
  }
}

void Scaler::Draw(const Framebuffer& frame, const TargetColours& colours, Rect window_area,
                  const PixelTarget& target) {
  const Rect area = window_area.intersected({0, 0, window_width_ - 1, window_height_ - 1});
  if (area.empty() || target.pixels == nullptr) return;
  const int inner_x1 = std::max(area.x1, viewport_.x1);
  const int inner_x2 = std::min(area.x2, viewport_.x2);
  const bool has_inner = !viewport_.empty() && inner_x1 <= inner_x2;
  line_rows_ = {-1, -1};  // the cached rows span this call's columns only

  // The slot holding screen row r, scaled; `keep` is a row not to evict.
  auto line_of = [&](int r, int keep) -> const std::vector<std::uint32_t>& {
    for (int s = 0; s < 2; ++s) {
      if (line_rows_[static_cast<std::size_t>(s)] == r) return lines_[static_cast<std::size_t>(s)];
    }
    int s = line_rows_[0] < line_rows_[1] ? 0 : 1;
    if (line_rows_[static_cast<std::size_t>(s)] == keep) s = 1 - s;
    ScaleRow(frame, colours, r, inner_x1, inner_x2, lines_[static_cast<std::size_t>(s)]);
    line_rows_[static_cast<std::size_t>(s)] = r;
    return lines_[static_cast<std::size_t>(s)];
  };

  const std::vector<ScaleTap>& row_taps = rows_.taps();
  for (int y = area.y1; y <= area.y2; ++y) {
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (!has_inner || y < viewport_.y1 || y > viewport_.y2) {
      std::fill(out + area.x1, out + area.x2 + 1, colours.black);
      continue;
    }
    if (area.x1 < inner_x1) std::fill(out + area.x1, out + inner_x1, colours.black);
    if (inner_x2 < area.x2) std::fill(out + inner_x2 + 1, out + area.x2 + 1, colours.black);
    const ScaleTap tap = row_taps[static_cast<std::size_t>(y - viewport_.y1)];
    const std::vector<std::uint32_t>& a = line_of(tap.index, -1);
    std::uint32_t* dest = out + inner_x1;
    if (tap.weight == 0) {
      std::copy(a.begin(), a.end(), dest);
      continue;
    }
    const std::vector<std::uint32_t>& b = line_of(tap.index + 1, tap.index);
    const auto w = static_cast<std::uint32_t>(tap.weight);
    for (std::size_t i = 0; i < a.size(); ++i) dest[i] = a[i] == b[i] ? a[i] : Blend(a[i], b[i], w);
  }
}

}  // namespace velm
