// The screen services: a 640 x 350, 16-colour graphics screen carrying
// 80 x 25 text cells of 8 x 14 pixels, with the state the program relies on
// (cursor, text colour, drawing colour, pen position with a sub-pixel fraction
// per axis, macro angle).
//
// Coordinates are reals and are rounded to whole pixels, halves to even, and
// must then lie in -32768..32767. Colours are colour numbers 0-15. Every
// value out of range (and NaN or infinity) throws IllegalFunctionCall before
// anything changes. Drawing is clipped to the screen; the pen itself may
// stand off the screen. The screen records the region changed since the last
// TakeDirty() so that a platform presents only what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "console/screen/image_buffer.h"
#include "console/text/font.h"

namespace velm {

class ScreenPainter;

// What DrawLine draws between its two corners; the numbers are the ones the
// console's callers have always passed.
enum class LineKind { kLine = 0, kOutline = 1, kFilledBox = 2 };

// How PutImage combines an image with the screen: exclusive or is the one
// action there is.
enum class PutAction { kXor = 4 };

// The line style that draws every pixel.
inline constexpr int kSolidStyle = -1;

// The one screen mode there is (640 x 350 in 16 colours), by the number
// SetScreenMode takes.
inline constexpr int kEgaScreenMode = 9;

// Aspect of the screen's pixels: circles are r across and r * a down, and
// rotated macro moves scale their vertical part by a.
inline constexpr float kAspect = 187.0f / 256.0f;

// A program variable that a draw macro may read by name after "=": the text
// "TA=HourAngle;" reads *value at the moment the macro runs. Names are
// letters, digits and '_', ended by ';', matched in either case.
struct MacroVariable {
  std::string_view name;
  const float* value;
};
using MacroVariables = std::span<const MacroVariable>;

// The pen: a pixel position plus a fraction per axis in 1/256 pixel (0-255).
// After every operation that places the pen, both fractions are 128 (one half).
struct PenPosition {
  int x = 0;
  int y = 0;
  int frac_x = 128;
  int frac_y = 128;
  friend bool operator==(const PenPosition&, const PenPosition&) = default;
};

class Screen {
 public:
  explicit Screen(const Font& font);

  // kEgaScreenMode only: all pixels 0, text and drawing colour 15, pen (320, 175),
  // no macro angle, cursor row 1 column 1.
  void SetScreenMode(int mode);
  // All pixels 0, cursor to row 1, column 1.
  void ClearScreen();
  void SetTextColour(int colour);
  // Rows 1-25, columns 1-80.
  void MoveCursor(int row, int column);
  // Each byte (code page 437) replaces its cell: glyph pixels in the text
  // colour, the rest 0; the cursor moves one column, wrapping to the next row
  // after column 80. With line_end the cursor then goes to column 1 of the
  // next row. Moving below row 25 scrolls the screen up one text row.
  void PrintText(std::string_view text, bool line_end);
  [[nodiscard]] int CursorRow() const { return cursor_row_; }
  [[nodiscard]] int CursorColumn() const { return cursor_column_; }

  // Point, line, circle and fill make their colour the drawing colour and
  // leave the pen, both fractions one half, at (x, y), or at (x2, y2) for a
  // line or rectangle.
  void PlotPoint(float x, float y, int colour);
  // A line, a rectangle's outline or a filled rectangle; ends included,
  // corners in any order. style (-32768..65535) is a 16-bit pattern taken bit
  // 15 first along a line or clockwise round an outline from its top-left
  // corner; kSolidStyle (-1) draws every pixel. A filled rectangle is always
  // solid.
  void DrawLine(float x1, float y1, float x2, float y2, int colour, int style, LineKind kind);
  // Radius rounded (0-32767); a closed, thin, 8-connected outline r across
  // and round(r * a) down, following the ellipse r by r * a in between, so
  // that the outlines of radii r and r + 3 never touch.
  void DrawCircle(float x, float y, float radius, int colour);
  // Four-neighbour fill from (x, y) over every pixel that is not the border
  // colour (pixels already in the paint colour are passed through). No
  // border: the paint colour is the border. Nothing when the start pixel has
  // the border colour or lies off the screen.
  void FloodFill(float x, float y, int paint, std::optional<int> border = std::nullopt);
  // Copies the rectangle, corners included, into `image` (x1 <= x2,
  // y1 <= y2, all on the screen); the pen goes to (x2, y2), the drawing
  // colour stays.
  void CaptureImage(float x1, float y1, float x2, float y2, ImageBuffer& image);
  // Exclusive-ors the image's colour numbers onto the screen (the only
  // action), top-left at (x, y); the image must lie wholly on the screen and
  // hold colours 0-15. The pen goes to (x, y), the drawing colour stays.
  void PutImage(float x, float y, const ImageBuffer& image, PutAction action);
  // The draw macro language (see draw_macro.h): U D L R E H n, C n, TA n,
  // N; blanks and ';' skipped, either case; a number is digits with an
  // optional sign or "=" and a variable reference. Moves before a faulty
  // command have been drawn when it throws.
  void RunDrawMacro(std::string_view text, MacroVariables variables = {});

  [[nodiscard]] int TextColour() const { return text_colour_; }
  [[nodiscard]] int DrawingColour() const { return drawing_colour_; }
  [[nodiscard]] PenPosition Pen() const { return pen_; }
  // The macro angle in degrees, 0-360 after a TA; 0 before any TA.
  [[nodiscard]] int MacroAngle() const { return angle_; }
  [[nodiscard]] bool HasMacroAngle() const { return has_angle_; }

  [[nodiscard]] const Framebuffer& Frame() const { return frame_; }
  // The region changed since the last call, then forgets it.
  [[nodiscard]] Rect TakeDirty();
  [[nodiscard]] bool IsDirty() const { return !dirty_.empty(); }

 private:
  friend class DrawMacroInterpreter;

  // The rasteriser on this screen's pixels and dirty region.
  [[nodiscard]] ScreenPainter Painter();
  void PlacePen(int x, int y);  // fractions to one half
  void SetDrawingColour(int colour);
  // One character cell at the cursor, glyph in the text colour, rest 0.
  void DrawCell(std::uint8_t character);
  // The cursor to column 1 of the next row, scrolling at the bottom.
  void NextRow();
  // Everything moves up one text row; the bottom row becomes colour 0.
  void ScrollUp();

  const Font& font_;
  Framebuffer frame_;
  Rect dirty_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int text_colour_ = 15;
  int drawing_colour_ = 15;
  PenPosition pen_{320, 175, 128, 128};
  int angle_ = 0;
  bool has_angle_ = false;
};

}  // namespace velm
