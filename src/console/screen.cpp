// PLACEHOLDER: replaced by the real screen services.
#include "console/screen.h"
namespace velm {
Screen::Screen(const Font& font) : font_(font) {}
void Screen::SetScreenMode(int) {}
void Screen::ClearScreen() {}
void Screen::SetTextColour(int c) { text_colour_ = c; }
void Screen::MoveCursor(int r, int c) { cursor_row_ = r; cursor_column_ = c; }
void Screen::PrintText(std::string_view, bool) {}
void Screen::PlotPoint(float, float, int) {}
void Screen::DrawLine(float, float, float, float, int, int, int) {}
void Screen::DrawCircle(float, float, float, int) {}
void Screen::FloodFill(float, float, int, std::optional<int>) {}
void Screen::CaptureImage(float, float, float, float, ImageBuffer&) {}
void Screen::PutImage(float, float, const ImageBuffer&, int) {}
void Screen::RunDrawMacro(std::string_view, MacroVariables) {}
Rect Screen::TakeDirty() { Rect r = dirty_; dirty_ = {}; return r; }
}  // namespace velm
