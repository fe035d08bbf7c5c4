// Fuzz harness for velm-record's command line: any argument list gives
// either options or a UsageError, never a crash or another exception; and
// each argument put to the TIME, OFFSET and KEY parsers alone gives a value
// in range or none.
//
// Input: the arguments, separated by NUL bytes.
//
// Checked on success: the start is a time of day, every TIME lies in
// 0..31 days from the start and every OFFSET within 31 days, no --snap
// lies after --until, a --wav run fits in a WAV, every output has a name,
// and a list that begins with a non-option is all command tail. A usage message is not empty and
// holds no control bytes (it goes to a terminal). A parsed time of day prints back as its text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_units.h"
#include "console/sound/square_wave.h"
#include "console/time_of_day.h"
#include "fuzz_check.h"
#include "record/wav_writer.h"
#include "velm_record/record_options.h"

namespace {

using velm::kMaxRecordSpanNs;
using velm::kNsPerDay;

bool InSpan(std::int64_t ns) { return ns >= 0 && ns <= kMaxRecordSpanNs; }

std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size == 0) return args;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t from = 0;
  for (;;) {
    const std::size_t nul = all.find('\0', from);
    args.emplace_back(all.substr(from, nul == std::string_view::npos ? nul : nul - from));
    if (nul == std::string_view::npos) return args;
    from = nul + 1;
  }
}

void CheckValueParsers(std::string_view arg) {
  if (const auto ns = velm::ParseTimeOfDay(arg)) {
    FUZZ_CHECK(*ns >= 0 && *ns < kNsPerDay, "a time of day lies within the day");
    const std::string printed = velm::ClockWithHundredths(*ns);
    FUZZ_CHECK(printed == arg || printed == std::string(arg) + ".00", "a time of day prints back");
  }
  if (const auto ns = velm::ParseSeconds(arg, true)) {
    FUZZ_CHECK(*ns >= -kMaxRecordSpanNs && *ns <= kMaxRecordSpanNs,
               "an OFFSET lies within 31 days");
    FUZZ_CHECK(arg.front() == '+' ? *ns >= 0 : *ns <= 0, "an OFFSET keeps its sign");
    const auto plus = velm::ParseSeconds(arg, false);
    FUZZ_CHECK(arg.front() == '+' ? plus == ns : !plus, "a TIME in seconds is an OFFSET with '+'");
  }
  if (const auto spec = velm::ParseTimeSpec(arg)) {
    for (const std::int64_t start : {std::int64_t{0}, kNsPerDay - velm::kNsPerCentisecond}) {
      const std::int64_t offset = spec->OffsetFrom(start);
      FUZZ_CHECK(spec->of_day ? offset >= 0 && offset < kNsPerDay : InSpan(offset),
                 "a TIME lies after the start, within a day for a time of day");
    }
  }
  if (const auto key = velm::ParseKeyName(arg)) {
    FUZZ_CHECK(key->character != 0 || key->scan != 0, "a KEY is a character or an extended key");
  }
}

void CheckOptions(const velm::RecordOptions& options, const std::vector<std::string>& args) {
  FUZZ_CHECK(options.start_ns_of_day >= 0 && options.start_ns_of_day < kNsPerDay,
             "the start is a time of day");
  FUZZ_CHECK(InSpan(options.until_ns), "--until lies within 31 days of the start");
  for (const auto& key : options.keys) FUZZ_CHECK(InSpan(key.at_ns), "a --key lies within 31 days");
  for (const auto& step : options.steps) {
    FUZZ_CHECK(InSpan(step.at_ns), "a --step lies within 31 days");
    FUZZ_CHECK(step.offset_ns >= -kMaxRecordSpanNs && step.offset_ns <= kMaxRecordSpanNs,
               "a --step OFFSET lies within 31 days");
  }
  for (const auto& snap : options.snaps) {
    FUZZ_CHECK(InSpan(snap.at_ns), "a --snap lies within 31 days");
    FUZZ_CHECK(snap.at_ns <= options.until_ns, "no --snap lies after --until");
    FUZZ_CHECK(!snap.file.empty(), "an output file has a name");
  }
  for (const auto& file : {options.final_png, options.tones_csv, options.wav, options.gif}) {
    FUZZ_CHECK(!file || !file->empty(), "an output file has a name");
  }
  FUZZ_CHECK(!options.wav || velm::MostSamplesOfRun(options.until_ns, velm::kSampleRate) <=
                                 velm::kMaxWavSamples,
             "a --wav run fits in a WAV file");

  if (!args.empty() && (args.front().empty() || args.front().front() != '-')) {
    velm::RecordOptions expected;
    for (std::size_t i = 0; i < args.size(); ++i) {
      expected.command_tail += (i > 0 ? " " : "") + args[i];
    }
    FUZZ_CHECK(options == expected, "a list that begins with a non-option is all command tail");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = SplitAtNul(data, size);
  for (const std::string& arg : args) {
    if (!arg.empty()) CheckValueParsers(arg);
  }
  try {
    CheckOptions(velm::ParseRecordArguments(args), args);
  } catch (const velm::UsageError& e) {
    const std::string_view message = e.what();
    FUZZ_CHECK(!message.empty(), "a usage error says what is wrong");
    FUZZ_CHECK(std::none_of(message.begin(), message.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }),
               "a usage message holds no control bytes");
  }
  return 0;
}
