// The one check of printed text: whether text cells show a text as the
// console font's glyph bits say they should, decoded here pixel by pixel
// rather than printed again by the screen under test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/framebuffer.h"
#include "console/text/font.h"

namespace velm::test {

// Where a text differs from what its cells show.
struct TextMismatch {
  int character;  // 1-based, in the text
  int x;
  int y;
  int expected;
  int actual;
  [[nodiscard]] std::string Describe() const;
};

// Pixels drawn over the text afterwards: the colour that (x, y) must have
// instead of the glyph's, or nothing where the glyph shows.
using CoverFn = std::function<std::optional<int>(int x, int y)>;

// The first pixel where the cells from (row, column) on do not hold `text`
// in `colour` on black, in `font`; nothing when they all do.
[[nodiscard]] std::optional<TextMismatch> FindTextMismatch(const Framebuffer& frame,
                                                           const Font& font, int row, int column,
                                                           std::string_view text, int colour,
                                                           const CoverFn& cover = {});

// The same with the console font, as a yes or no.
[[nodiscard]] bool CellsShow(const Framebuffer& frame, int row, int column, std::string_view text,
                             int colour);

}  // namespace velm::test
