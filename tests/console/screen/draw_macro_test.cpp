// The draw macro language: moves, N, C, TA with the pen's sub-pixel
// fraction, variable references, the clock hands' end pixels and the
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "console/screen/screen.h"
#include "support/hand_ends.h"

namespace velm {
namespace {

// The defaulted equality compares position and colour, so comparing two vectors of these checks
// the whole painted picture.
struct Pixel {
  int x;
  int y;
  int colour;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "(" << p.x << "," << p.y << ":" << p.colour << ")";
}

// Every pixel that is not colour 0, in row order.
std::vector<Pixel> Painted(const Screen& screen) {
  std::vector<Pixel> out;
  // Rows on the outside and columns inside give the same order as Sorted, which the vector
  // comparisons rely on.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (const int c = screen.Frame().at(x, y); c != 0) out.push_back({x, y, c});
    }
  }
  return out;
}

// The pixels of colour `colour` in row `y` from column `from` to `to`.
std::vector<Pixel> RowOf(int from, int to, int y, int colour) {
  std::vector<Pixel> out;
  for (int x = from; x <= to; ++x) out.push_back({x, y, colour});
  return out;
}

// Pixels in row order, for writing expectations in any order.
std::vector<Pixel> Sorted(std::vector<Pixel> v) {
  std::sort(v.begin(), v.end(),
            [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return v;
}

struct MacroTest : ::testing::Test {
  // Gives each test a blank mode 9 screen with no macro angle set.
  MacroTest() { screen.SetScreenMode(9); }
  // The pen at (x, y), fractions one half, drawing colour c (which also
  // paints that one pixel).
  void Start(int x, int y, int c = 14) { screen.PlotPoint(x, y, c); }

  // Must stay declared before screen: members are built in declaration order, and the screen is
  // constructed from this font.
  Font font = Font::FromGlyphs({});
  Screen screen{font};
};

TEST_F(MacroTest, CommandsDrawAndMoveThePen) {
  struct Case {
    const char* macro;
    PenPosition pen;
    std::vector<Pixel> pixels;
    int colour;
  };
  const std::vector<Case> cases = {
      {"U3", {10, 7, 128, 128}, {{10, 7, 14}, {10, 8, 14}, {10, 9, 14}, {10, 10, 14}}, 14},
      {"d2r2",
       {12, 12, 128, 128},
       {{10, 10, 14}, {10, 11, 14}, {10, 12, 14}, {11, 12, 14}, {12, 12, 14}},
       14},
      {"E2", {12, 8, 128, 128}, {{10, 10, 14}, {11, 9, 14}, {12, 8, 14}}, 14},
      {"H2", {8, 8, 128, 128}, {{10, 10, 14}, {9, 9, 14}, {8, 8, 14}}, 14},
      {"L", {9, 10, 128, 128}, {{9, 10, 14}, {10, 10, 14}}, 14},
      {"u", {10, 9, 128, 128}, {{10, 9, 14}, {10, 10, 14}}, 14},
      {"U0", {10, 10, 128, 128}, {{10, 10, 14}}, 14},
      {"U-3", {10, 13, 128, 128}, {{10, 10, 14}, {10, 11, 14}, {10, 12, 14}, {10, 13, 14}}, 14},
      {"R+2", {12, 10, 128, 128}, {{10, 10, 14}, {11, 10, 14}, {12, 10, 14}}, 14},
      {"  r 2 ; ;u 1 ;",
       {12, 9, 128, 128},
       {{10, 10, 14}, {11, 10, 14}, {12, 10, 14}, {12, 9, 14}},
       14},
      // N keeps the pen for the one move that follows it.
      {"NR3", {10, 10, 128, 128}, {{10, 10, 14}, {11, 10, 14}, {12, 10, 14}, {13, 10, 14}}, 14},
      {"nu2r1", {11, 10, 128, 128}, {{10, 8, 14}, {10, 9, 14}, {10, 10, 14}, {11, 10, 14}}, 14},
      {"N", {10, 10, 128, 128}, {{10, 10, 14}}, 14},
      {"NC5D1", {10, 10, 128, 128}, {{10, 10, 5}, {10, 11, 5}}, 5},
      // C changes the colour of what follows.
      {"C4R2C5D1", {12, 11, 128, 128}, {{10, 10, 4}, {11, 10, 4}, {12, 10, 5}, {12, 11, 5}}, 5},
      {"c 0 r1", {11, 10, 128, 128}, {}, 0},
      {"C15", {10, 10, 128, 128}, {{10, 10, 14}}, 15},
      // Off the screen the line is clipped and the pen goes on.
      {"L12", {-2, 10, 128, 128}, RowOf(0, 10, 10, 14), 14},
      // Turned moves carry a fraction: -1/a across is -350/256 for each U1
      // but -1051/256 for U3, so three single steps differ from one long one.
      {"TA90U1U1U1", {6, 10, 102, 128}, RowOf(6, 10, 10, 14), 14},
      {"TA90U3", {6, 10, 101, 128}, RowOf(6, 10, 10, 14), 14},
      {"ta 90 ; u 10", {-4, 10, 207, 128}, RowOf(0, 10, 10, 14), 14},
      // TA 180 turns a move right into one left, exactly.
      {"TA180R2", {8, 10, 128, 128}, {{8, 10, 14}, {9, 10, 14}, {10, 10, 14}}, 14},
  };
  for (const Case& c : cases) {
    screen.SetScreenMode(9);
    Start(10, 10);
    screen.RunDrawMacro(c.macro);
    EXPECT_EQ(screen.Pen(), c.pen) << c.macro;
    EXPECT_EQ(Painted(screen), Sorted(c.pixels)) << c.macro;
    EXPECT_EQ(screen.DrawingColour(), c.colour) << c.macro;
  }
}

TEST_F(MacroTest, AngleIsKeptAcrossMacrosUntilTheNextTaOrModeSet) {
  // A negative angle is stored with 360 added, so -90 reads back as 270.
  screen.RunDrawMacro("TA-90");
  EXPECT_TRUE(screen.HasMacroAngle());
  EXPECT_EQ(screen.MacroAngle(), 270);
  // Plotting a point moves the pen but leaves the angle alone, so the next U10 is still turned.
  Start(100, 100);
  screen.RunDrawMacro("U10");  // at 270 an upward move goes right, 10 / a
  // The move adds 3505/256 to x: 100 * 256 + 128 + 3505 = 29233, which is pixel 114, fraction 49.
  EXPECT_EQ(screen.Pen(), (PenPosition{114, 100, 49, 128}));

  screen.RunDrawMacro("TA-360");
  // -360 + 360 gives 0, the same number as with no angle set, so HasMacroAngle is what tells the
  // two states apart.
  EXPECT_EQ(screen.MacroAngle(), 0);
  EXPECT_TRUE(screen.HasMacroAngle());

  screen.RunDrawMacro("TA360");
  // A positive 360 is kept as it is and not folded to 0.
  EXPECT_EQ(screen.MacroAngle(), 360);

  screen.SetScreenMode(9);
  EXPECT_FALSE(screen.HasMacroAngle());
  Start(100, 100);
  screen.RunDrawMacro("U10");
  // With the angle gone the move is plain again: ten rows up and both fractions still one half.
  EXPECT_EQ(screen.Pen(), (PenPosition{100, 90, 128, 128}));
}

// The clock hands' strokes and tails from the clock centre: each macro
// reads the angle through a reference and keeps the pen with N.
TEST_F(MacroTest, HandEndPixelsFromTheClockCentre) {
  struct Case {
    float angle;
    int length;
    const char* move;  // "U" for a stroke, "D" for a tail
    Point end;
  };
  std::vector<Case> cases;
  for (const test::HandEnds& e : test::kHandEnds) {
    // Each table row gives five lines at one angle: three strokes of 36, 43 and 45, and two tails
    // of 6 and 11.
    for (const Case& c : {Case{e.angle, 36, "U", e.hour_tip}, Case{e.angle, 43, "U", e.minute_tip},
                          Case{e.angle, 45, "U", e.second_tip}, Case{e.angle, 6, "D", e.tail6},
                          Case{e.angle, 11, "D", e.tail11}}) {
      cases.push_back(c);
    }
  }
  for (const Case& c : cases) {
    // The variable entry holds the address of this float, so it has to stay alive until both
    // macros below have run.
    const float angle = c.angle;
    const std::array<MacroVariable, 1> vars{{{"A", &angle}}};
    const std::string label = std::to_string(c.angle) + " " + c.move + std::to_string(c.length);

    // With N: the line ends at the end pixel and the pen stays.
    screen.SetScreenMode(9);
    Start(101, 70, 12);
    // For length 36 and move "U" the text is "TA=A;NU36"; the semicolon ends the variable name.
    screen.RunDrawMacro("TA=A;N" + std::string(c.move) + NumberText(c.length), vars);
    EXPECT_EQ(screen.Pen(), (PenPosition{101, 70, 128, 128})) << label;
    EXPECT_EQ(screen.Frame().at(c.end.x, c.end.y), 12) << label;
    // Finds the painted pixel farthest from the centre by squared distance, which keeps the search
    // in integers. Checking the colour at the end pixel alone would miss a line that runs on past
    // it.
    int farthest = 0;
    Point far{};
    for (const Pixel& p : Painted(screen)) {
      const int d = (p.x - 101) * (p.x - 101) + (p.y - 70) * (p.y - 70);
      if (d > farthest) {
        farthest = d;
        far = {p.x, p.y};
      }
    }
    EXPECT_EQ(far, c.end) << label;

    // Without N the pen takes the end pixel.
    screen.SetScreenMode(9);
    Start(101, 70, 12);
    screen.RunDrawMacro("TA=A;" + std::string(c.move) + NumberText(c.length), vars);
    // Only the whole pixel is compared, since the table holds no fractions for the turned ends.
    EXPECT_EQ((Point{screen.Pen().x, screen.Pen().y}), c.end) << label;
  }
}

TEST_F(MacroTest, RedrawingAHandInTheFaceColourErasesExactly) {
  for (const float angle : {360.0f, 329.5f, 318.0f, 200.5f, 96.0f, -45.0f, -359.5f}) {
    const std::array<MacroVariable, 1> vars{{{"HourAngle", &angle}}};
    screen.SetScreenMode(9);
    screen.DrawLine(0, 0, 639, 349, 1, kSolidStyle, LineKind::kFilledBox);
    // The filled box left the pen at its last corner. This brings it back to the clock centre, and
    // plotting in the face colour 1 changes no pixel.
    Start(101, 70, 1);
    const Framebuffer face = screen.Frame();
    // The first pass draws the hand in 2 and the second redraws it in 1. N keeps the pen and its
    // fractions in place, so both passes start from the same point and cover the same pixels.
    for (const char* colour : {"C 2", "C 1"}) {
      screen.RunDrawMacro(colour, vars);
      screen.RunDrawMacro("TA=HourAngle;NU 36", vars);
      screen.RunDrawMacro("TA=HourAngle;ND 6", vars);
      // Index 2 is the digit after "C ". Checking that the hand really showed keeps the final
      // comparison from passing when nothing was drawn.
      if (colour[2] == '2') {
        EXPECT_FALSE(screen.Frame() == face) << angle;
      }
    }
    EXPECT_TRUE(screen.Frame() == face) << angle;
    EXPECT_EQ(screen.Pen(), (PenPosition{101, 70, 128, 128}));
  }
}

TEST_F(MacroTest, VariableReferencesAreRoundedHalfToEven) {
  struct Case {
    const char* with_reference;
    float value;
    const char* literal;
  };
  const std::vector<Case> cases = {
      {"TA=A;U45", 329.5f, "TA330U45"}, {"TA=A;U45", 328.5f, "TA328U45"},
      {"TA=A;U45", -0.5f, "TA0U45"},    {"TA=A;U45", 330.4f, "TA330U45"},
      {"ta=a;u45", -29.5f, "TA-30U45"}, {"U=A;", 2.5f, "U2"},
      {"R = A;", 3.5f, "R4"},           {"C=A;R1", 4.4f, "C4R1"},
      {"U=a_1;", 7.0f, "U7"},           {"NR=A;D1", 2.0f, "NR2D1"},
  };
  for (const Case& c : cases) {
    const float value = c.value;
    const float other = 77;
    const std::array<MacroVariable, 2> vars{{{"B", &other}, {"A", &value}}};
    const std::array<MacroVariable, 1> underscore{{{"A_1", &value}}};
    screen.SetScreenMode(9);
    Start(101, 70, 12);
    const std::string macro = c.with_reference;
    if (macro.find("a_1") != std::string::npos) {
      screen.RunDrawMacro(macro, underscore);
    } else {
      screen.RunDrawMacro(macro, vars);
    }
    const Framebuffer by_reference = screen.Frame();
    const PenPosition pen = screen.Pen();
    const int colour = screen.DrawingColour();

    screen.SetScreenMode(9);
    Start(101, 70, 12);
    screen.RunDrawMacro(c.literal);
    EXPECT_TRUE(screen.Frame() == by_reference) << c.with_reference << " " << c.value;
    EXPECT_EQ(screen.Pen(), pen) << c.with_reference << " " << c.value;
    EXPECT_EQ(screen.DrawingColour(), colour) << c.with_reference;
  }
}

TEST_F(MacroTest, ReferencesReadTheVariableWhenTheMacroRuns) {
  float angle = 90;
  // The table is built once and holds the address of angle, so the later assignment reaches the
  // second run without rebuilding it.
  const std::array<MacroVariable, 1> vars{{{"SecondAngle", &angle}}};
  Start(101, 70);
  screen.RunDrawMacro("TA=SecondAngle;", vars);
  EXPECT_EQ(screen.MacroAngle(), 90);
  angle = 264;
  screen.RunDrawMacro("TA=SecondAngle;", vars);
  EXPECT_EQ(screen.MacroAngle(), 264);
}

TEST_F(MacroTest, BadMacrosThrowIllegalFunctionCall) {
  float a = 12;
  float big = 361;
  float nan = std::numeric_limits<float>::quiet_NaN();
  float huge = 1e30f;
  float colour16 = 16;
  const std::array<MacroVariable, 5> vars{
      {{"A", &a}, {"BIG", &big}, {"NAN", &nan}, {"HUGE", &huge}, {"K", &colour16}}};
  const std::vector<const char*> macros = {
      "X",      "C",       "C16",  "C-1",    "c 99",    "TA",      "TA361",
      "TA-361", "T",       "T5",   "TB5",    "U32768",  "D-32769", "U99999999999999999999",
      "M10,10", "B",       "F3",   "G3",     "U-",      "U+",      "U3.5",
      "=A;",    "TA=Q;",   "TA=A", "TA=;",   "TA=BIG;", "TA=NAN;", "U=HUGE;",
      "C=K;",   "R1Z",     "U1,2", "TA = ;", "P1,2",    "X=A;",    "S4",
      "A1",     "TA=A;;Q",
  };
  for (const char* m : macros) {
    screen.SetScreenMode(9);
    EXPECT_THROW(screen.RunDrawMacro(m, vars), IllegalFunctionCall) << m;
  }
}

TEST_F(MacroTest, MovesBeforeAnErrorStandAndTheErrorChangesNothingMore) {
  Start(10, 10, 3);
  // R2 draws in 3 and moves the pen to x = 12, C9 then takes effect, and Q throws. Neither earlier
  // command is rolled back, and the pixel at the pen keeps colour 3 because nothing was drawn
  // after C9.
  EXPECT_THROW(screen.RunDrawMacro("R2C9Q"), IllegalFunctionCall);
  EXPECT_EQ(screen.Pen(), (PenPosition{12, 10, 128, 128}));
  EXPECT_EQ(screen.DrawingColour(), 9);
  EXPECT_EQ(screen.Frame().at(12, 10), 3);
}

TEST_F(MacroTest, ThePenStaysWithinSixteenBits) {
  Start(32760, 5);
  screen.RunDrawMacro("R7");
  EXPECT_EQ(screen.Pen().x, 32767);
  EXPECT_THROW(screen.RunDrawMacro("R1"), IllegalFunctionCall);
  // N would bring the pen back, yet the move is still refused because its far end, 32768, is out
  // of range.
  EXPECT_THROW(screen.RunDrawMacro("NR1"), IllegalFunctionCall);
  EXPECT_EQ(screen.Pen().x, 32767);

  Start(10, 10);
  // The first move ends at 10 - 32767 = -32757 and stands; the second would pass -32768 and
  // throws.
  EXPECT_THROW(screen.RunDrawMacro("L32767L32767"), IllegalFunctionCall);
  EXPECT_EQ(screen.Pen(), (PenPosition{-32757, 10, 128, 128}));

  // A turned move that would leave the range is refused before it draws.
  Start(300, 100);
  (void)screen.TakeDirty();
  EXPECT_THROW(screen.RunDrawMacro("TA90U32767"), IllegalFunctionCall);
  EXPECT_FALSE(screen.IsDirty());
}

TEST_F(MacroTest, LongMovesFarOffTheScreenEndAndDrawOnlyTheVisiblePart) {
  Start(320, 175, 6);
  for (int i = 0; i < 200; ++i) {
    // Each long move is undone by its opposite or held by N, so the pen should end where it began;
    // 200 rounds would let even a small fraction error add up. TA0 makes the later moves run
    // straight again.
    screen.RunDrawMacro("TA45R32000L32000TA0U30000D30000NE20000NH20000");
  }
  EXPECT_EQ(screen.Pen(), (PenPosition{320, 175, 128, 128}));
  for (const Pixel& p : Painted(screen)) ASSERT_EQ(p.colour, 6);
  EXPECT_EQ(screen.Frame().at(320, 0), 6);    // U30000
  // From (320, 175) a diagonal reaches row 0 after 175 steps, so E crosses it at 320 + 175 = 495
  // and H at 320 - 175 = 145.
  EXPECT_EQ(screen.Frame().at(495, 0), 6);    // E20000
  EXPECT_EQ(screen.Frame().at(145, 0), 6);    // H20000
  EXPECT_EQ(screen.Frame().at(320, 349), 0);  // nothing went down past the pen
}

// Any text either runs or stops with IllegalFunctionCall, never with another
// exception, a crash or a hang, and leaves the pen in range.
TEST_F(MacroTest, ArbitraryTextsRunOrThrowIllegalFunctionCallOnly) {
  const std::string alphabet = "UDLREHNCTAudlrehncta0123456789+-=; ;XQ._AB9";
  const std::vector<std::string> numbers = {"32767", "-32768", "360", "-360", "15", "99999", "1"};
  // Too large for a move, an angle or a colour, so references to A are refused. B rounds to -726,
  // which is a valid move length but not a valid angle or colour.
  float a = 1e6f;
  float b = -725.5f;
  const std::array<MacroVariable, 2> vars{{{"A", &a}, {"B", &b}}};
  // A fixed seed makes this generator give the same texts on every run, so a failure can be
  // repeated.
  std::mt19937 random(1234);
  int ran = 0;
  int refused = 0;
  // The screen is not reset between texts, so each one starts from the pen, colour and angle the
  // earlier ones left, refused ones included.
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      // About one piece in four is a whole number at or near a limit, which single characters
      // would seldom spell out.
      if (random() % 4 == 0) {
        text += numbers[random() % numbers.size()];
      } else {
        text += alphabet[random() % alphabet.size()];
      }
    }
    // Only IllegalFunctionCall is caught; any other exception leaves the loop and fails the test.
    try {
      screen.RunDrawMacro(text, vars);
      ++ran;
    } catch (const IllegalFunctionCall&) {
      ++refused;
    }
    const PenPosition pen = screen.Pen();
    ASSERT_TRUE(pen.x >= -32768 && pen.x <= 32767 && pen.y >= -32768 && pen.y <= 32767) << text;
    ASSERT_TRUE(pen.frac_x >= 0 && pen.frac_x < 256 && pen.frac_y >= 0 && pen.frac_y < 256) << text;
    ASSERT_GE(screen.DrawingColour(), 0);
    ASSERT_LE(screen.DrawingColour(), 15);
  }
  // Both outcomes occurred, so the texts were neither all trivial nor all bad.
  EXPECT_GT(ran, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace velm
