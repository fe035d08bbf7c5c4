#include "support/screen_text.h"

#include "console/font.h"
#include "console/screen.h"

namespace velm::test {

bool CellsShow(const Framebuffer& frame, int row, int column, std::string_view text, int colour) {
  static const Font font = Font::Load(DefaultFontPath());
  Screen expected(font);
  expected.SetScreenMode(9);
  expected.SetTextColour(colour);
  expected.MoveCursor(row, column);
  expected.PrintText(text, false);
  const int x1 = (column - 1) * kCellWidth;
  const int x2 = (column - 1 + static_cast<int>(text.size())) * kCellWidth;
  for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (frame.at(x, y) != expected.Frame().at(x, y)) return false;
    }
  }
  return true;
}

}  // namespace velm::test
