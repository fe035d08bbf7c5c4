// Fuzz harness for the draw macro interpreter: any text, run from any pen
// position with two bound variables of any value, either draws (clipped to
// the screen) or stops with IllegalFunctionCall; any other exception, a
// crash or a write off the framebuffer is a finding.
//
// Input: 4 bytes, the float bits of variable X; 4 bytes, those of
// Hour_Angle; two 16-bit pen coordinates and a colour byte, placed with
// PlotPoint before the macro; then the macro text.
//
// After every run the screen state must still be sane: the pen and its
// fractions in range, the drawing colour a colour number, the angle
// 0..360 (and 0 before any TA), the text state untouched, every pixel a
// colour number, and every pixel that changed inside the region the screen
// reports as dirty (the platforms present only that region).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/errors.h"
#include "console/screen/framebuffer.h"
#include "console/screen/screen.h"
#include "console/text/font.h"
#include "fuzz_check.h"

namespace {

void CheckScreenState(velm::Screen& screen, const velm::Framebuffer& before) {
  const velm::PenPosition pen = screen.Pen();
  FUZZ_CHECK(pen.x >= -32768 && pen.x <= 32767 && pen.y >= -32768 && pen.y <= 32767,
             "the pen stays in -32768..32767");
  FUZZ_CHECK(pen.frac_x >= 0 && pen.frac_x <= 255 && pen.frac_y >= 0 && pen.frac_y <= 255,
             "the pen's fractions stay in 0..255");
  FUZZ_CHECK(screen.DrawingColour() >= 0 && screen.DrawingColour() <= 15,
             "the drawing colour is a colour number");
  FUZZ_CHECK(screen.MacroAngle() >= 0 && screen.MacroAngle() <= 360, "the angle stays in 0..360");
  FUZZ_CHECK(screen.HasMacroAngle() || screen.MacroAngle() == 0, "no angle before a TA");
  FUZZ_CHECK(screen.TextColour() == 15 && screen.CursorRow() == 1 && screen.CursorColumn() == 1,
             "a macro leaves the text colour and the cursor alone");

  const velm::Rect dirty = screen.TakeDirty();
  FUZZ_CHECK(dirty.empty() || dirty.intersected(velm::kScreenRect) == dirty,
             "the dirty region lies on the screen");
  const velm::Framebuffer& after = screen.Frame();
  for (int y = 0; y < velm::kScreenHeight; ++y) {
    const std::uint8_t* now = after.row(y);
    const std::uint8_t* was = before.row(y);
    if (std::memcmp(now, was, velm::kScreenWidth) == 0) continue;  // the pixels before were sane
    for (int x = 0; x < velm::kScreenWidth; ++x) {
      if (now[x] == was[x]) continue;
      FUZZ_CHECK(now[x] <= 15, "every pixel is a colour number");
      FUZZ_CHECK(dirty.contains({x, y}), "every changed pixel is in the dirty region");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velm::fuzz::InputReader in(data, size);
  const float x_value = std::bit_cast<float>(in.U32());
  const float angle_value = std::bit_cast<float>(in.U32());
  const auto pen_x = static_cast<std::int16_t>(in.U16());
  const auto pen_y = static_cast<std::int16_t>(in.U16());
  const int colour = in.Byte() & 15;
  const std::string_view text = in.Rest();

  const velm::Font font = velm::Font::FromGlyphs({});
  const auto screen = std::make_unique<velm::Screen>(font);
  screen->SetScreenMode(9);
  screen->PlotPoint(pen_x, pen_y, colour);
  const auto before = std::make_unique<velm::Framebuffer>(screen->Frame());
  (void)screen->TakeDirty();

  const velm::MacroVariable variables[] = {{"X", &x_value}, {"Hour_Angle", &angle_value}};
  try {
    screen->RunDrawMacro(text, variables);
  } catch (const velm::IllegalFunctionCall&) {
    // The documented way for a macro to fail; what it drew before stays.
  }
  CheckScreenState(*screen, *before);
  return 0;
}
