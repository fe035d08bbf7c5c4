// Checks of printed text on a frame: whether cells show a text exactly as
// the screen services print it with the real font.
#pragma once

#include <string_view>

#include "console/framebuffer.h"

namespace velm::test {

// True when the cells from (row, column) on hold `text` in `colour` on
// black, pixel for pixel.
[[nodiscard]] bool CellsShow(const Framebuffer& frame, int row, int column, std::string_view text,
                             int colour);

}  // namespace velm::test
