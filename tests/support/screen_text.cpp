// Checking printed text against the console font's glyph bits, pixel by pixel.
#include "support/screen_text.h"

#include <cstdint>

#include "support/test_font.h"

namespace velm::test {

std::string TextMismatch::Describe() const {
  return "character " + std::to_string(character) + " differs at pixel (" + std::to_string(x) +
         ", " + std::to_string(y) + "): expected colour " + std::to_string(expected) + ", got " +
         std::to_string(actual);
}

std::optional<TextMismatch> FindTextMismatch(const Framebuffer& frame, const Font& font, int row,
                                             int column, std::string_view text, int colour,
                                             const CoverFn& cover) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = font.glyph(static_cast<std::uint8_t>(text[i]));
    const int left = kCellWidth * (column - 1 + static_cast<int>(i));
    const int top = kCellHeight * (row - 1);
    for (int gy = 0; gy < kCellHeight; ++gy) {
      for (int gx = 0; gx < kCellWidth; ++gx) {
        const int x = left + gx;
        const int y = top + gy;
        const bool ink = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) != 0;
        int want = ink ? colour : 0;
        if (cover) want = cover(x, y).value_or(want);
        if (frame.at(x, y) != want) {
          return TextMismatch{static_cast<int>(i) + 1, x, y, want, int{frame.at(x, y)}};
        }
      }
    }
  }
  return std::nullopt;
}

bool CellsShow(const Framebuffer& frame, int row, int column, std::string_view text, int colour) {
  const Font& font = TestFont();
  return !FindTextMismatch(frame, font, row, column, text, colour).has_value();
}

}  // namespace velm::test
