// Shows the 640 x 350 screen in a window of any size: at 4:3 (its pixels
// are taller than wide), centred, with black bars, scaled crisply.
//
// Each axis is scaled by area: an output pixel is the average of the screen
// pixels it covers. Enlarging, that means most output pixels show one screen
// pixel and only the one that straddles a boundary between two is a blend
// of them, in proportion to how much of each it covers. This is the limit of
// a "sharp bilinear" scale (a large whole-number nearest-neighbour prescale
// followed by a linear one): edges stay sharp and every screen row comes out
// equally tall, whatever the window's size. Shrinking, it falls back to a
// linear scale between the two nearest screen pixels.
//
// The per-column and per-row index/weight tables are computed once per
// window size. Colours are 32-bit pixels with four 8-bit channels in any
// order, blended channel by channel. No SDL here: the window code hands in
// the pixels to draw into.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"

namespace velm {

// The logical size at which the screen is shown: its 4:3 shape.
inline constexpr int kShownWidth = 640;
inline constexpr int kShownHeight = 480;

// The largest 4:3 rectangle that fits a window of the given size, centred
// (rounded halves to even), at least 1 x 1 when the window has any pixels;
// empty when it has none.
[[nodiscard]] Rect Letterbox(int window_width, int window_height);

// One output pixel along an axis: source[index] blended with
// source[index + 1], the latter weighing weight / 256 (0-255; index + 1
// exists whenever weight > 0).
struct ScaleTap {
  int index = 0;
  int weight = 0;
  friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps of one axis scaled from `source` to `output` pixels, and for each
// source pixel the output pixels that read it.
class AxisMap {
 public:
  AxisMap() = default;
  AxisMap(int source, int output);

  [[nodiscard]] const std::vector<ScaleTap>& taps() const { return taps_; }
  // The output pixels that read any source pixel in first..last (clipped to
  // the source), as an inclusive range; first > last when none does.
  struct Range {
    int first = 0;
    int last = -1;
  };
  [[nodiscard]] Range OutputsOf(int first, int last) const;

 private:
  std::vector<ScaleTap> taps_;
  std::vector<int> first_reader_;  // per source pixel; output size when none
  std::vector<int> last_reader_;   // per source pixel; -1 when none
};

// Where the pixels go: a 32-bit pixel buffer, `pitch` pixels per row.
struct PixelTarget {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

// The 16 colours and black in the target's pixel format.
struct TargetColours {
  std::array<std::uint32_t, 16> palette{};
  std::uint32_t black = 0;
};

class Scaler {
 public:
  // Recomputes the letterbox and the tables for a window of this size.
  void Resize(int window_width, int window_height);

  [[nodiscard]] int window_width() const { return window_width_; }
  [[nodiscard]] int window_height() const { return window_height_; }
  // Where the screen lies in the window (see Letterbox).
  [[nodiscard]] Rect viewport() const { return viewport_; }
  [[nodiscard]] const AxisMap& columns() const { return columns_; }
  [[nodiscard]] const AxisMap& rows() const { return rows_; }

  // The window pixels that show any screen pixel inside `screen_area`.
  [[nodiscard]] Rect WindowAreaOf(Rect screen_area) const;

  // Draws the window pixels inside `window_area` (clipped to the window):
  // the scaled screen inside the viewport, black outside it. The target must
  // be the window's size.
  void Draw(const Framebuffer& frame, const TargetColours& colours, Rect window_area,
            const PixelTarget& target);

 private:
  // Scales screen row `y` across the window columns x1..x2 into `line`.
  void ScaleRow(const Framebuffer& frame, const TargetColours& colours, int y, int x1, int x2,
                std::vector<std::uint32_t>& line) const;

  int window_width_ = 0;
  int window_height_ = 0;
  Rect viewport_;
  AxisMap columns_;
  AxisMap rows_;
  // Two horizontally scaled screen rows, reused while output rows read them.
  std::array<std::vector<std::uint32_t>, 2> lines_;
  std::array<int, 2> line_rows_{-1, -1};
};

}  // namespace velm
