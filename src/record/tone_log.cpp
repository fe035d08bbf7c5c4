// The tone log's CSV form, written and read.
#include "record/tone_log.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace velm {

namespace {

constexpr std::size_t kBatchBytes = 64 * 1024;

std::string Row(const Tone& tone) {
  return std::to_string(tone.start) + ',' + std::to_string(tone.frequency) + ',' +
         std::to_string(tone.length) + '\n';
}

void Put(const ByteSink& sink, const std::string& text) {
  sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size()));
}

// A whole field of decimal digits, at most `max`.
bool ReadField(std::string_view field, std::int64_t max, std::int64_t& value) {
  if (field.empty() || field.front() == '-' || field.front() == '+') return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() && value <= max;
}

}  // namespace

void WriteToneLogCsv(std::span<const Tone> tones, const ByteSink& sink) {
  ToneLogCsvStream stream(sink);
  for (const Tone& tone : tones) stream.Add(tone);
  stream.Finish();
}

ToneLogCsvStream::ToneLogCsvStream(ByteSink sink) : sink_(std::move(sink)) {
  Put(sink_, std::string(kToneLogHeader) + '\n');
}

void ToneLogCsvStream::Add(const Tone& tone) {
  // Rows go out in batches so that a long log costs few sink calls.
  batch_ += Row(tone);
  if (batch_.size() >= kBatchBytes) {
    Put(sink_, batch_);
    batch_.clear();
  }
}

void ToneLogCsvStream::Finish() {
  if (!batch_.empty()) Put(sink_, batch_);
  batch_.clear();
}

std::string ToneLogCsv(std::span<const Tone> tones) {
  std::string text;
  WriteToneLogCsv(tones, [&text](std::span<const std::uint8_t> bytes) {
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  return text;
}

std::vector<Tone> ParseToneLogCsv(std::string_view csv) {
  std::vector<Tone> tones;
  int line_number = 0;
  while (!csv.empty()) {
    const std::size_t end = csv.find('\n');
    std::string_view line = csv.substr(0, end);
    csv = end == std::string_view::npos ? std::string_view() : csv.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "tone log line " + std::to_string(line_number);
    if (line_number == 1) {
      if (line != kToneLogHeader)
        throw ToneLogError(where + ": expected the header " + std::string(kToneLogHeader));
      continue;
    }
    std::int64_t fields[3] = {};
    constexpr std::int64_t kMax[3] = {std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<int>::max(),
                                      std::numeric_limits<std::int64_t>::max()};
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = i < 2 ? line.find(',') : std::string_view::npos;
      if (i < 2 && comma == std::string_view::npos)
        throw ToneLogError(where + ": expected three fields");
      if (!ReadField(line.substr(0, comma), kMax[i], fields[i])) {
        throw ToneLogError(where + ": field " + std::to_string(i + 1) + " is not a whole number");
      }
      line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    }
    tones.push_back(Tone{static_cast<int>(fields[1]), fields[0], fields[2]});
  }
  if (line_number == 0)
    throw ToneLogError("tone log is empty: expected the header " + std::string(kToneLogHeader));
  return tones;
}

}  // namespace velm
