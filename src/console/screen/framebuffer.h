// The 640 x 350 screen as colour numbers 0-15, one byte per pixel.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen/geometry.h"

namespace velm {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;
inline constexpr Rect kScreenRect{0, 0, kScreenWidth - 1, kScreenHeight - 1};

class Framebuffer {
 public:
  [[nodiscard]] static bool OnScreen(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
  }
  // Both take on-screen coordinates only; callers clip.
  [[nodiscard]] std::uint8_t at(int x, int y) const { return px_[Index(x, y)]; }
  void set(int x, int y, std::uint8_t c) { px_[Index(x, y)] = c; }
  void Fill(std::uint8_t c) { px_.fill(c); }
  // Takes the pixels of `area` (clipped to the screen) from `other`.
  void CopyFrom(const Framebuffer& other, Rect area) {
    const Rect r = area.intersected(kScreenRect);
    if (r.empty()) return;
    for (int y = r.y1; y <= r.y2; ++y) {
      std::copy_n(other.px_.begin() + static_cast<std::ptrdiff_t>(Index(r.x1, y)), r.width(),
                  px_.begin() + static_cast<std::ptrdiff_t>(Index(r.x1, y)));
    }
  }

  // Row-major pixels, kScreenWidth per row.
  [[nodiscard]] const std::uint8_t* data() const { return px_.data(); }
  [[nodiscard]] const std::uint8_t* row(int y) const {
    return px_.data() + static_cast<std::size_t>(y) * kScreenWidth;
  }
  friend bool operator==(const Framebuffer&, const Framebuffer&) = default;

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> px_{};
};

}  // namespace velm
