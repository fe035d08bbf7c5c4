// The program's icon: the bell pictogram, as the banner draws it, fitted
// into a square by whole pixels (no blur) and centred on a transparent
// background. The same pictures serve the window and the installed icons.
#pragma once

#include "console/platform.h"
#include "console/screen/image_buffer.h"

namespace velm {

// The size the window's icon is given (the desktop scales it as it needs).
inline constexpr int kWindowIconSize = 128;

// How the bell is scaled along one axis: each of its pixels becomes `times`
// icon pixels, or each `in` of its pixels (a block) become one icon pixel.
// One of the two is always 1.
struct AxisScale {
  int times = 1;
  int in = 1;
  friend bool operator==(const AxisScale&, const AxisScale&) = default;
};
struct IconScale {
  AxisScale across;
  AxisScale down;
  friend bool operator==(const IconScale&, const IconScale&) = default;
};

// The whole-pixel scale that fits a picture of `width` x `height` screen
// pixels into a `size` square: the widest across whose best factor down
// keeps the screen's pixel aspect (each pixel 256/187 times as tall as
// wide) within 1.5 times, down the factor that keeps it most nearly.
[[nodiscard]] IconScale IconScaleFor(int width, int height, int size);

// The bell in a `size` x `size` square (16 or more): colour numbers, 0 where
// transparent. Reduced, each icon pixel takes the colour most of its block
// has (a tie goes to a colour over the background).
[[nodiscard]] ImageBuffer BellIcon(int size);

// Colour numbers as the palette's colours, 0 fully transparent.
[[nodiscard]] RgbaImage ToRgba(const ImageBuffer& icon);

}  // namespace velm
