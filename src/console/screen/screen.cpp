// The screen services: mode and clearing, text cells and the cursor, and
// the checked entry points of the drawing verbs, which round their real
// coordinates, set the drawing colour and the pen, and hand the pixels to
// the ScreenPainter.
#include "console/screen/screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/errors.h"
#include "base/rounding.h"
#include "console/screen/draw_macro.h"
#include "console/screen/screen_painter.h"

namespace velm {

namespace {

constexpr int kCoordinateMin = -32768;
constexpr int kCoordinateMax = 32767;

// A real coordinate rounded to a pixel; the console's 16-bit range. The
// first test also refuses NaN, and keeps the conversion from overflowing.
int ToPixel(float v) {
  if (!(std::fabs(v) < 65536.0f)) throw IllegalFunctionCall();
  const std::int64_t p = RoundHalfEven(v);
  if (p < kCoordinateMin || p > kCoordinateMax) throw IllegalFunctionCall();
  return static_cast<int>(p);
}

Point ToPoint(float x, float y) { return {ToPixel(x), ToPixel(y)}; }

std::uint8_t CheckedColour(int colour) {
  if (colour < 0 || colour > 15) throw IllegalFunctionCall();
  return static_cast<std::uint8_t>(colour);
}

// The bounding box of the pixels that are not colour 0, which is what
// clearing changes.
Rect PaintedRegion(const Framebuffer& frame) {
  Rect painted{kScreenWidth, kScreenHeight, -1, -1};
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = frame.row(y);
    for (int x = 0; x < kScreenWidth; ++x) {
      if (row[x] == 0) continue;
      painted = {std::min(painted.x1, x), std::min(painted.y1, y), std::max(painted.x2, x),
                 std::max(painted.y2, y)};
    }
  }
  return painted.empty() ? Rect{} : painted;
}

}  // namespace

Screen::Screen(const Font& font) : font_(font) {}

ScreenPainter Screen::Painter() { return ScreenPainter(frame_, dirty_); }

void Screen::PlacePen(int x, int y) { pen_ = PenPosition{x, y, 128, 128}; }

void Screen::SetDrawingColour(int colour) { drawing_colour_ = CheckedColour(colour); }

void Screen::SetScreenMode(int mode) {
  if (mode != kEgaScreenMode) throw IllegalFunctionCall();
  ClearScreen();
  text_colour_ = 15;
  drawing_colour_ = 15;
  PlacePen(kScreenWidth / 2, kScreenHeight / 2);
  angle_ = 0;
  has_angle_ = false;
}

void Screen::ClearScreen() {
  dirty_ = dirty_.united(PaintedRegion(frame_));
  frame_.Fill(0);
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void Screen::SetTextColour(int colour) { text_colour_ = CheckedColour(colour); }

void Screen::MoveCursor(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
    throw IllegalFunctionCall();
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void Screen::DrawCell(std::uint8_t character) {
  const Glyph& glyph = font_.glyph(character);
  const int left = kCellWidth * (cursor_column_ - 1);
  const int top = kCellHeight * (cursor_row_ - 1);
  const auto ink = static_cast<std::uint8_t>(text_colour_);
  ScreenPainter painter = Painter();
  for (int dy = 0; dy < kCellHeight; ++dy) {
    const std::uint8_t bits = glyph[static_cast<std::size_t>(dy)];
    for (int dx = 0; dx < kCellWidth; ++dx) {
      const bool on = ((bits >> (7 - dx)) & 1U) != 0;
      painter.Plot(left + dx, top + dy, on ? ink : std::uint8_t{0});
    }
  }
}

void Screen::ScrollUp() {
  for (int y = 0; y < kScreenHeight; ++y) {
    const int from = y + kCellHeight;
    for (int x = 0; x < kScreenWidth; ++x) {
      frame_.set(x, y, from < kScreenHeight ? frame_.at(x, from) : std::uint8_t{0});
    }
  }
  dirty_ = kScreenRect;
}

void Screen::NextRow() {
  cursor_column_ = 1;
  if (cursor_row_ == kTextRows) {
    ScrollUp();
  } else {
    ++cursor_row_;
  }
}

void Screen::PrintText(std::string_view text, bool line_end) {
  for (const char ch : text) {
    DrawCell(static_cast<std::uint8_t>(ch));
    if (cursor_column_ == kTextColumns) {
      NextRow();
    } else {
      ++cursor_column_;
    }
  }
  if (line_end) NextRow();
}

void Screen::PlotPoint(float x, float y, int colour) {
  const Point p = ToPoint(x, y);
  SetDrawingColour(colour);
  Painter().Plot(p.x, p.y, static_cast<std::uint8_t>(drawing_colour_));
  PlacePen(p.x, p.y);
}

void Screen::DrawLine(float x1, float y1, float x2, float y2, int colour, int style,
                      LineKind kind) {
  const Point a = ToPoint(x1, y1);
  const Point b = ToPoint(x2, y2);
  const std::uint8_t c = CheckedColour(colour);
  const bool known_kind =
      kind == LineKind::kLine || kind == LineKind::kOutline || kind == LineKind::kFilledBox;
  if (style < -32768 || style > 65535 || !known_kind) throw IllegalFunctionCall();
  const auto pattern = static_cast<std::uint16_t>(style & 0xFFFF);
  drawing_colour_ = c;
  ScreenPainter painter = Painter();
  switch (kind) {
    case LineKind::kLine:
      painter.Line(a, b, c, pattern);
      break;
    case LineKind::kOutline:
      painter.BoxOutline(a, b, c, pattern);
      break;
    case LineKind::kFilledBox:
      painter.FilledBox(a, b, c);
      break;
  }
  PlacePen(b.x, b.y);
}

void Screen::DrawCircle(float x, float y, float radius, int colour) {
  const Point centre = ToPoint(x, y);
  const int rx = ToPixel(radius);
  if (rx < 0) throw IllegalFunctionCall();
  const std::uint8_t c = CheckedColour(colour);
  drawing_colour_ = c;
  Painter().Circle(centre, rx, c);
  PlacePen(centre.x, centre.y);
}

void Screen::FloodFill(float x, float y, int paint, std::optional<int> border) {
  const Point start = ToPoint(x, y);
  const std::uint8_t p = CheckedColour(paint);
  const std::uint8_t b = border ? CheckedColour(*border) : p;
  drawing_colour_ = p;
  Painter().FloodFill(start, p, b);
  PlacePen(start.x, start.y);
}

void Screen::CaptureImage(float x1, float y1, float x2, float y2, ImageBuffer& image) {
  const Point a = ToPoint(x1, y1);
  const Point b = ToPoint(x2, y2);
  if (b.x < a.x || b.y < a.y || !Framebuffer::OnScreen(a.x, a.y) ||
      !Framebuffer::OnScreen(b.x, b.y)) {
    throw IllegalFunctionCall();
  }
  ImageBuffer captured;
  captured.width = b.x - a.x + 1;
  captured.height = b.y - a.y + 1;
  captured.pixels.reserve(static_cast<std::size_t>(captured.width) * captured.height);
  for (int y = a.y; y <= b.y; ++y) {
    for (int x = a.x; x <= b.x; ++x) captured.pixels.push_back(frame_.at(x, y));
  }
  image = std::move(captured);
  PlacePen(b.x, b.y);
}

void Screen::PutImage(float x, float y, const ImageBuffer& image, PutAction action) {
  const Point at = ToPoint(x, y);
  if (action != PutAction::kXor || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw IllegalFunctionCall();
  }
  const Rect area{at.x, at.y, at.x + image.width - 1, at.y + image.height - 1};
  if (area.intersected(kScreenRect) != area) throw IllegalFunctionCall();
  for (const std::uint8_t v : image.pixels) {
    if (v > 15) throw IllegalFunctionCall();
  }
  ScreenPainter painter = Painter();
  for (int dy = 0; dy < image.height; ++dy) {
    for (int dx = 0; dx < image.width; ++dx) {
      const int px = at.x + dx;
      const int py = at.y + dy;
      painter.Plot(px, py, static_cast<std::uint8_t>(frame_.at(px, py) ^ image.at(dx, dy)));
    }
  }
  PlacePen(at.x, at.y);
}

void Screen::RunDrawMacro(std::string_view text, MacroVariables variables) {
  DrawMacroInterpreter(*this, text, variables).Run();
}

Rect Screen::TakeDirty() {
  const Rect r = dirty_;
  dirty_ = {};
  return r;
}

}  // namespace velm
