// Fuzz harness for the whole program on any command tail: a fresh Program
// on the virtual platform for a few simulated seconds, from a fuzzed time of
// day, perhaps with a key press. Whatever the tail holds, the run must end
// through EndProgram (the recording's end, a key, or the alarm with QUIT),
// which Program::Run turns into 0; an IllegalFunctionCall escaping means
// the program handed the console a value out of range, and is a finding.
//
// Input: 4 bytes, the start in hundredths of a second since midnight
// (taken modulo one day); 1 byte, the run's length, 1 + (b mod 40)
// seconds (start-up alone takes about 9.5); 1 byte, a space key at
// b / 10 seconds, none for 0; then the command line as UTF-8 bytes.
//
// Also checked: the platform was shut down, and the tone log is well
// formed (pitches 37..32767, positive lengths, in order, never overlapping).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/time_units.h"
#include "console/console.h"
#include "console/text/font.h"
#include "console/time_of_day.h"
#include "driver/program.h"
#include "fuzz_check.h"
#include "platform/virtual/virtual_platform.h"

namespace {

// A font whose every glyph has pixels, so printing paints the cells.
velm::Font PatternFont() {
  std::array<velm::Glyph, 256> glyphs{};
  for (std::size_t b = 0; b < glyphs.size(); ++b) {
    for (std::size_t row = 0; row < velm::kGlyphHeight; ++row) {
      glyphs[b][row] = static_cast<std::uint8_t>(b ^ (row * 37));
    }
  }
  return velm::Font::FromGlyphs(glyphs);
}

void CheckToneLog(const std::vector<velm::Tone>& tones) {
  std::int64_t previous_end = 0;
  for (const velm::Tone& tone : tones) {
    FUZZ_CHECK(tone.frequency >= 37 && tone.frequency <= 32767,
               "every tone's pitch is 37..32767 Hz");
    FUZZ_CHECK(tone.length > 0, "every tone in the log sounds");
    FUZZ_CHECK(tone.start >= previous_end, "tones follow one another without overlapping");
    previous_end = tone.end();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velm::fuzz::InputReader in(data, size);
  velm::VirtualPlatform::Script script;
  script.start_ns_of_day =
      static_cast<std::int64_t>(in.U32() % 8'640'000) * velm::kNsPerCentisecond;
  script.until_ns = (1 + in.Byte() % 40) * velm::kNsPerSecond;
  if (const std::uint8_t key_at = in.Byte(); key_at != 0) {
    script.keys.push_back({key_at * velm::kNsPerSecond / 10, velm::Key::Char(' ')});
  }
  const std::string command_line(in.Rest());

  const velm::Font font = PatternFont();
  velm::VirtualPlatform platform(script);
  velm::Console console(platform, font, command_line);
  velm::Program program(console);
  try {
    FUZZ_CHECK(program.Run() == 0, "the program ends with status 0");
  } catch (const velm::IllegalFunctionCall&) {
    std::fprintf(stderr, "IllegalFunctionCall escaped the program at %s (started %s)\n",
                 velm::ClockWithHundredths(platform.LocalTimeOfDayNs()).c_str(),
                 velm::ClockWithHundredths(script.start_ns_of_day).c_str());
    std::abort();
  }
  FUZZ_CHECK(platform.WasShutDown(), "the run ended through EndProgram");
  CheckToneLog(platform.ToneLog());
  return 0;
}
