// Where two frames differ, as a few rectangles: what a present has to scale
// and send. The screen's own record of what changed is one rectangle around
// everything drawn since the last present, which for the clock is the
// second hand and the readouts together, three times the area of the two.
//
// The frames are compared tile by tile (16 x 14 pixels) inside the given
// area. Changed tiles next to each other on a tile row make one run, and a
// run directly below one of the same columns makes it taller. Past
// kMaxAreas rectangles (changes scattered all over), the bounding rectangle
// of them all is returned instead. Pure; no SDL.
#pragma once

#include <cstddef>
#include <vector>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"

namespace velm {

inline constexpr int kChangeTileWidth = 16;
inline constexpr int kChangeTileHeight = 14;
inline constexpr std::size_t kMaxChangedAreas = 8;

// Rectangles inside `area` (clipped to the screen) covering every pixel at
// which `before` and `after` differ; none when they are the same there.
[[nodiscard]] std::vector<Rect> ChangedAreas(const Framebuffer& before, const Framebuffer& after,
                                             Rect area);

}  // namespace velm
