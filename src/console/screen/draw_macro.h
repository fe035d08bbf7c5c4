// The draw macro interpreter behind Screen::RunDrawMacro.
//
// Commands, in either case, blanks and ';' between them skipped:
//   U D L R n   move n up, down, left, right (n 1 when omitted)
//   E H n       move n up and n right, n up and n left
//   N           the next move draws but leaves the pen in place
//   C n         drawing colour n (0-15)
//   TA n        turn later moves n degrees counterclockwise (-360..360,
//               a negative angle has 360 added)
// A number is decimal digits with an optional sign, or "=" and the name of
// a MacroVariable ended by ';' (letters, digits and '_', matched in either
// case), whose value is rounded half to even. Move amounts and the pen stay
// in -32768..32767. Any other letter, C or TA without a number, an unknown
// name or a value out of range throws IllegalFunctionCall; the moves before
// it have been drawn.
//
// A move draws a line, both ends included, in the drawing colour from the
// pen's pixel to the end pixel. The pen carries a fraction of 1/256 pixel
// per axis: a turned move of dx right and dy down adds
//   dx cos(t) + dy sin(t) / a   across and   dy cos(t) - dx sin(t) a   down
// (single precision, a = 187/256), each rounded to 1/256 pixel, and the end
// pixel is the whole part. Before any TA a move is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/screen/screen.h"

namespace velm {

class DrawMacroInterpreter {
 public:
  DrawMacroInterpreter(Screen& screen, std::string_view text, MacroVariables variables)
      : screen_(screen), text_(text), variables_(variables) {}

  // Runs the whole text on the screen.
  void Run();

 private:
  [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }
  void SkipBlanks();
  // A number if one follows (after blanks), else nothing; throws on a sign
  // without digits or a bad variable reference.
  std::optional<std::int64_t> Number();
  std::int64_t VariableValue();
  // The number that must follow C or TA, in min..max.
  std::int64_t RequiredNumber(std::int64_t min, std::int64_t max);
  // A move of n times (ux, uy) pixels, n read from the text (1 if none).
  void Move(int ux, int uy);

  Screen& screen_;
  std::string_view text_;
  MacroVariables variables_;
  std::size_t pos_ = 0;
  bool keep_pen_ = false;  // an N is waiting for its move
};

}  // namespace velm
