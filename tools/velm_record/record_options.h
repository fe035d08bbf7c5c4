// velm-record's command line: the options, their TIME syntax and the usage
// text.
//
// Every TIME becomes an offset in nanoseconds from the start of the run on
// the simulated monotonic clock: "+SECONDS" directly, a time of day
// "HH:MM:SS[.hh]" as the first moment at or after the start at which the
// original clock (the start, before any step) shows it, passing midnight if
// need be. A wall-clock step therefore never moves another option's TIME.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_units.h"
#include "console/input/keyboard.h"
#include "platform/virtual/virtual_platform.h"

namespace velm {

// The usage text, made from the table of options.
[[nodiscard]] std::string RecordUsage();
// Every option's long name ("--start", ...), in the usage text's order.
[[nodiscard]] std::vector<std::string_view> RecordOptionNames();

// The longest span any TIME or OFFSET may give: 31 days.
inline constexpr std::int64_t kMaxRecordSpanNs = 31 * kNsPerDay;

// A malformed command line; the message says what is wrong, without the usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A TIME as written, before the start is known.
struct TimeSpec {
  bool of_day = false;  // HH:MM:SS[.hh], else +SECONDS
  std::int64_t ns = 0;  // nanoseconds of the day, or from the start
  // Nanoseconds from a start at `start_ns_of_day` (0 to just under a day for
  // a time of day).
  [[nodiscard]] std::int64_t OffsetFrom(std::int64_t start_ns_of_day) const;
  friend bool operator==(const TimeSpec&, const TimeSpec&) = default;
};

// "HH:MM:SS" or "HH:MM:SS.hh": two digits per field, hours below 24,
// minutes and seconds below 60. Nanoseconds of the day, or none.
[[nodiscard]] std::optional<std::int64_t> ParseTimeOfDay(std::string_view text);
// A sign ('+', or also '-' when `allow_minus`), digits, and optionally a
// point and one to nine more digits; at most kMaxRecordSpanNs. Nanoseconds
// (negative after '-'), or none.
[[nodiscard]] std::optional<std::int64_t> ParseSeconds(std::string_view text, bool allow_minus);
// A time of day or "+SECONDS".
[[nodiscard]] std::optional<TimeSpec> ParseTimeSpec(std::string_view text);
// One character (a single UTF-8 character that code page 437 holds) or, in
// any letter case, one of the names space, enter, esc, f1-f12, left, right,
// up, down.
[[nodiscard]] std::optional<Key> ParseKeyName(std::string_view text);

struct SnapRequest {
  std::int64_t at_ns = 0;  // from the start of the run
  std::filesystem::path file;
  std::string time_text;  // the TIME as given, for messages
  friend bool operator==(const SnapRequest&, const SnapRequest&) = default;
};

struct RecordOptions {
  std::int64_t start_ns_of_day = 12 * 3600 * kNsPerSecond;
  std::int64_t until_ns = 60 * kNsPerSecond;  // from the start
  std::vector<VirtualPlatform::ScriptedKey> keys;
  std::vector<VirtualPlatform::ClockStep> steps;
  std::vector<SnapRequest> snaps;
  std::optional<std::filesystem::path> final_png;
  std::optional<std::filesystem::path> tones_csv;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> gif;
  std::string command_tail;  // the arguments after the options, joined by single blanks
  bool help = false;         // --help or -h: print the usage and do nothing else
  bool version = false;      // --version: print the version and do nothing else
  // Lines to say on stderr before the run: what the command line most
  // likely did not mean (an option's name inside the command tail).
  std::vector<std::string> warnings;
  friend bool operator==(const RecordOptions&, const RecordOptions&) = default;
};

// Reads the arguments after the program name. Options come first, as
// "--opt VALUE" or "--opt=VALUE"; the first argument that does not begin
// with '-' (or everything after "--") starts the command tail; when a tail
// not begun by "--" holds an option's name, a warning says so. --start,
// --until, --final, --tones, --wav and --gif may each be given once. What can
// be known before the run is checked here: no --snap TIME lies after
// --until, and with --wav the run cannot be longer than a WAV can hold
// (MostSamplesOfRun of --until at most kMaxWavSamples). Whether two outputs
// name one file is for the file system to say (OutputTarget). Throws
// UsageError.
[[nodiscard]] RecordOptions ParseRecordArguments(std::span<const std::string> args);

}  // namespace velm
