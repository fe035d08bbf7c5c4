// The tone log as CSV: one row per tone that sounded, so a recording's
// sound can be checked as numbers rather than heard.
//
//   start,frequency,length
//   1,440,16
//
// start is the grid boundary (thirty-seconds of a clock tick from the start
// of the run) at which the tone began, frequency is in hertz and length in
// thirty-seconds. Rows are in the order the tones sounded; lines end in
// "\n"; numbers are plain decimal integers.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/sound/tone_queue.h"
#include "record/byte_sink.h"

namespace velm {

inline constexpr std::string_view kToneLogHeader = "start,frequency,length";

class ToneLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the header and one row per tone into the sink.
void WriteToneLogCsv(std::span<const Tone> tones, const ByteSink& sink);

// The same as the tones come: the header at once, the rows in batches of
// about 64 KiB, the last batch at Finish.
class ToneLogCsvStream {
 public:
  explicit ToneLogCsvStream(ByteSink sink);
  void Add(const Tone& tone);
  void Finish();

 private:
  ByteSink sink_;
  std::string batch_;
};
[[nodiscard]] std::string ToneLogCsv(std::span<const Tone> tones);

// Reads a log written by WriteToneLogCsv back (a final "\r" on a line is
// allowed, so a log edited elsewhere still reads). Throws ToneLogError,
// naming the line, for a missing header, a row without three fields, or a
// field that is not a non-negative integer that fits.
[[nodiscard]] std::vector<Tone> ParseToneLogCsv(std::string_view csv);

}  // namespace velm
