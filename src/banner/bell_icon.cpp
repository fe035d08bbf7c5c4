// Fitting the bell into an icon square by whole pixels.
#include "banner/bell_icon.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "banner/pictograms.h"
#include "base/rounding.h"
#include "console/screen/palette.h"
#include "console/screen/screen.h"

namespace velm {
namespace {

// The scales of one axis that fit `length` pixels into `size`, largest first.
std::vector<AxisScale> FittingScales(int length, int size) {
  std::vector<AxisScale> scales;
  for (int times = size / length; times >= 1; --times) scales.push_back({times, 1});
  for (int in = 2; in <= length; ++in) {
    if ((length + in - 1) / in <= size) scales.push_back({1, in});
  }
  return scales;
}

double Factor(AxisScale s) { return static_cast<double>(s.times) / s.in; }

int ScaledLength(int length, AxisScale s) { return (length * s.times + s.in - 1) / s.in; }

// The bounding box of the picture's non-zero pixels.
Rect LitArea(const ImageBuffer& image) {
  Rect lit{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == 0) continue;
      lit = {std::min(lit.x1, x), std::min(lit.y1, y), std::max(lit.x2, x), std::max(lit.y2, y)};
    }
  }
  return lit;
}

// The colour most of the block [x0, x1) x [y0, y1) of `image` has.
std::uint8_t BlockColour(const ImageBuffer& image, int x0, int x1, int y0, int y1) {
  std::array<int, 256> count{};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ++count[image.at(x, y)];
  }
  std::uint8_t best = 0;
  for (int c = 1; c < 256; ++c) {
    if (count[c] > count[best] || (best == 0 && count[c] > 0 && count[c] == count[0])) {
      best = static_cast<std::uint8_t>(c);
    }
  }
  return best;
}

}  // namespace

IconScale IconScaleFor(int width, int height, int size) {
  const double aspect = 1.0 / kAspect;  // height of a screen pixel over its width
  // Off by more than this, a picture looks squashed or stretched.
  const double tolerated = std::log(1.5);
  const std::vector<AxisScale> downs = FittingScales(height, size);
  std::optional<IconScale> closest;
  double closest_error = std::numeric_limits<double>::infinity();
  for (AxisScale across : FittingScales(width, size)) {
    for (AxisScale down : downs) {  // largest first, so a tie keeps the larger
      const double error = std::abs(std::log(Factor(down) / Factor(across) / aspect));
      if (error < closest_error) {
        closest = IconScale{across, down};
        closest_error = error;
      }
    }
    if (closest && closest_error <= tolerated) return *closest;
  }
  if (closest) return *closest;
  return {{1, std::max(width, height)}, {1, std::max(width, height)}};
}

ImageBuffer BellIcon(int size) {
  const ImageBuffer bell = BellPictogram();
  const Rect lit = LitArea(bell);
  const IconScale scale = IconScaleFor(lit.width(), lit.height(), size);
  const int out_w = ScaledLength(lit.width(), scale.across);
  const int out_h = ScaledLength(lit.height(), scale.down);
  const int left = static_cast<int>(RoundHalfEven((size - out_w) / 2.0));
  const int top = static_cast<int>(RoundHalfEven((size - out_h) / 2.0));
  ImageBuffer icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size)};
  // The block of bell pixels under icon pixel i along an axis.
  auto block = [](int i, AxisScale s, int first, int length) {
    const int from = i * s.in / s.times;
    const int to = std::min(std::max(from + 1, (i + 1) * s.in / s.times), length);
    return std::array<int, 2>{first + from, first + to};
  };
  for (int y = 0; y < out_h; ++y) {
    const auto rows = block(y, scale.down, lit.y1, lit.height());
    for (int x = 0; x < out_w; ++x) {
      const auto columns = block(x, scale.across, lit.x1, lit.width());
      icon.pixels[static_cast<std::size_t>(top + y) * size + left + x] =
          BlockColour(bell, columns[0], columns[1], rows[0], rows[1]);
    }
  }
  return icon;
}

RgbaImage ToRgba(const ImageBuffer& icon) {
  RgbaImage rgba{icon.width, icon.height, {}};
  rgba.pixels.reserve(icon.pixels.size());
  for (std::uint8_t c : icon.pixels) {
    rgba.pixels.push_back(c == 0 ? 0u : 0xFF000000u | kPalette[c & 15]);
  }
  return rgba;
}

}  // namespace velm
