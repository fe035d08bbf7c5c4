// Parsing and running draw macros: moves with the pen's sub-pixel fraction,
// the colour and angle commands, and variable references.
#include "console/screen/draw_macro.h"

#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "base/rounding.h"
#include "console/screen/screen_painter.h"

namespace velm {

namespace {

constexpr std::int64_t kMoveMin = -32768;
constexpr std::int64_t kMoveMax = 32767;
// Digits beyond this are only counted, never accumulated, so a long number
// cannot overflow; anything this large is out of every range.
constexpr std::int64_t kNumberCap = 1'000'000;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  const char u = Upper(c);
  return (u >= 'A' && u <= 'Z') || IsDigit(c) || c == '_';
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::int64_t FloorDiv256(std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

}  // namespace

void DrawMacroInterpreter::SkipBlanks() {
  while (!AtEnd() && text_[pos_] == ' ') ++pos_;
}

std::int64_t DrawMacroInterpreter::VariableValue() {
  SkipBlanks();
  const std::size_t start = pos_;
  while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
  const std::string_view name = text_.substr(start, pos_ - start);
  if (name.empty() || AtEnd() || text_[pos_] != ';') throw IllegalFunctionCall();
  ++pos_;
  for (const MacroVariable& v : variables_) {
    if (!SameName(v.name, name)) continue;
    const float value = *v.value;
    if (!std::isfinite(value) || std::fabs(value) > static_cast<float>(kNumberCap)) {
      throw IllegalFunctionCall();
    }
    return RoundHalfEven(value);
  }
  throw IllegalFunctionCall();
}

std::optional<std::int64_t> DrawMacroInterpreter::Number() {
  SkipBlanks();
  if (AtEnd()) return std::nullopt;
  if (text_[pos_] == '=') {
    ++pos_;
    return VariableValue();
  }
  std::int64_t sign = 1;
  if (text_[pos_] == '+' || text_[pos_] == '-') {
    sign = text_[pos_] == '-' ? -1 : 1;
    ++pos_;
    if (AtEnd() || !IsDigit(text_[pos_])) throw IllegalFunctionCall();
  }
  if (!IsDigit(text_[pos_])) return std::nullopt;
  std::int64_t value = 0;
  while (!AtEnd() && IsDigit(text_[pos_])) {
    if (value <= kNumberCap) value = value * 10 + (text_[pos_] - '0');
    ++pos_;
  }
  return sign * value;
}

std::int64_t DrawMacroInterpreter::RequiredNumber(std::int64_t min, std::int64_t max) {
  const std::optional<std::int64_t> n = Number();
  if (!n || *n < min || *n > max) throw IllegalFunctionCall();
  return *n;
}

void DrawMacroInterpreter::Move(int ux, int uy) {
  const std::int64_t n = Number().value_or(1);
  if (n < kMoveMin || n > kMoveMax) throw IllegalFunctionCall();
  const std::int64_t dx = ux * n;
  const std::int64_t dy = uy * n;

  // The move in 1/256 pixel.
  std::int64_t across = dx * 256;
  std::int64_t down = dy * 256;
  if (screen_.has_angle_) {
    const float t = static_cast<float>(screen_.angle_) * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(t);
    const float s = std::sin(t);
    const auto fdx = static_cast<float>(dx);
    const auto fdy = static_cast<float>(dy);
    const float a = fdx * c + fdy * s / kAspect;
    const float d = fdy * c - fdx * s * kAspect;
    across = RoundHalfEven(a * 256.0f);
    down = RoundHalfEven(d * 256.0f);
  }

  const PenPosition pen = screen_.pen_;
  const std::int64_t total_x = std::int64_t{pen.x} * 256 + pen.frac_x + across;
  const std::int64_t total_y = std::int64_t{pen.y} * 256 + pen.frac_y + down;
  const std::int64_t end_x = FloorDiv256(total_x);
  const std::int64_t end_y = FloorDiv256(total_y);
  if (end_x < kMoveMin || end_x > kMoveMax || end_y < kMoveMin || end_y > kMoveMax) {
    throw IllegalFunctionCall();
  }
  const Point end{static_cast<int>(end_x), static_cast<int>(end_y)};
  screen_.Painter().Line({pen.x, pen.y}, end, static_cast<std::uint8_t>(screen_.drawing_colour_));
  if (!keep_pen_) {
    screen_.pen_ = PenPosition{end.x, end.y, static_cast<int>(total_x - end_x * 256),
                               static_cast<int>(total_y - end_y * 256)};
  }
  keep_pen_ = false;
}

void DrawMacroInterpreter::Run() {
  while (!AtEnd()) {
    const char command = Upper(text_[pos_++]);
    switch (command) {
      case ' ':
      case ';':
        break;
      case 'U':
        Move(0, -1);
        break;
      case 'D':
        Move(0, 1);
        break;
      case 'L':
        Move(-1, 0);
        break;
      case 'R':
        Move(1, 0);
        break;
      case 'E':
        Move(1, -1);
        break;
      case 'H':
        Move(-1, -1);
        break;
      case 'N':
        keep_pen_ = true;
        break;
      case 'C':
        screen_.drawing_colour_ = static_cast<int>(RequiredNumber(0, 15));
        break;
      case 'T': {
        SkipBlanks();
        if (AtEnd() || Upper(text_[pos_]) != 'A') throw IllegalFunctionCall();
        ++pos_;
        const std::int64_t angle = RequiredNumber(-360, 360);
        screen_.angle_ = static_cast<int>(angle < 0 ? angle + 360 : angle);
        screen_.has_angle_ = true;
        break;
      }
      default:
        throw IllegalFunctionCall();
    }
  }
}

}  // namespace velm
