// Parsing velm-record's command line and its TIME, OFFSET and KEY values.
#include "velm_record/record_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>

#include "base/time_units.h"
#include "base/utf8.h"
#include "console/sound/square_wave.h"
#include "console/text/code_page.h"
#include "console/time_of_day.h"
#include "record/wav_writer.h"

namespace velm {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly two digits at `text[at]`, below `limit`.
std::optional<int> TwoDigits(std::string_view text, std::size_t at, int limit) {
  if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return std::nullopt;
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value >= limit) return std::nullopt;
  return value;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array<NamedKey, 19> kKeyNames = {{
    {"space", Key{' ', 0}},         {"enter", Key{13, 0}},           {"esc", Key{27, 0}},
    {"f1", Key{0, scan::kF1}},      {"f2", Key{0, scan::kF1 + 1}},   {"f3", Key{0, scan::kF1 + 2}},
    {"f4", Key{0, scan::kF1 + 3}},  {"f5", Key{0, scan::kF1 + 4}},   {"f6", Key{0, scan::kF1 + 5}},
    {"f7", Key{0, scan::kF1 + 6}},  {"f8", Key{0, scan::kF1 + 7}},   {"f9", Key{0, scan::kF1 + 8}},
    {"f10", Key{0, scan::kF1 + 9}}, {"f11", Key{0, scan::kF11}},     {"f12", Key{0, scan::kF12}},
    {"left", Key{0, scan::kLeft}},  {"right", Key{0, scan::kRight}}, {"up", Key{0, scan::kUp}},
    {"down", Key{0, scan::kDown}},
}};

// Text shown in messages for a value the user gave: kept short and free of
// control bytes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c < 32 || c == 127 ? '?' : static_cast<char>(c);
  }
  if (text.size() > 40) out += "...";
  return out + "\"";
}

// Whether `text` has the shape of +SECONDS (or -SECONDS when `allow_minus`),
// whatever its size: then only the cap can have refused it.
bool HasSecondsShape(std::string_view text, bool allow_minus) {
  if (text.empty() || !(text.front() == '+' || (allow_minus && text.front() == '-'))) return false;
  text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  return !whole.empty() && std::all_of(whole.begin(), whole.end(), IsDigit) &&
         (point == std::string_view::npos ||
          (!fraction.empty() && fraction.size() <= 9 &&
           std::all_of(fraction.begin(), fraction.end(), IsDigit)));
}

// "... is more than 31 days (at most +2678400)", for a value past the cap.
std::string TooLong(std::string_view option, std::string_view what, std::string_view text) {
  return std::string(option) + ": " + std::string(what) + " " + Quoted(text) + " is more than " +
         std::to_string(kMaxRecordSpanNs / kNsPerDay) + " days (at most " +
         std::string(text.substr(0, 1)) + std::to_string(kMaxRecordSpanNs / kNsPerSecond) + ")";
}

TimeSpec RequireTime(std::string_view option, std::string_view text) {
  if (auto spec = ParseTimeSpec(text)) return *spec;
  if (HasSecondsShape(text, false)) throw UsageError(TooLong(option, "TIME", text));
  throw UsageError(std::string(option) + ": bad TIME " + Quoted(text) +
                   " (HH:MM:SS, HH:MM:SS.hh or +SECONDS)");
}

std::filesystem::path RequireFile(std::string_view option, std::string_view text) {
  if (text.empty()) throw UsageError(std::string(option) + ": the FILE is empty");
  return std::filesystem::path(std::string(text));
}

// Splits "A=B" at its first '='; none when there is no '='.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtEquals(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

// What the options say before the start is known and TIMEs can be placed.
struct Draft {
  std::optional<std::int64_t> start;
  std::optional<TimeSpec> until;
  struct Timed {
    TimeSpec time;
    std::string time_text;
  };
  std::vector<std::pair<Timed, Key>> keys;
  std::vector<std::pair<Timed, std::int64_t>> steps;
  std::vector<std::pair<Timed, std::filesystem::path>> snaps;
};

}  // namespace

std::int64_t TimeSpec::OffsetFrom(std::int64_t start_ns_of_day) const {
  if (!of_day) return ns;
  std::int64_t offset = (ns - start_ns_of_day) % kNsPerDay;
  if (offset < 0) offset += kNsPerDay;
  return offset;
}

std::optional<std::int64_t> ParseTimeOfDay(std::string_view text) {
  if (text.size() != 8 && text.size() != 11) return std::nullopt;
  if (text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = TwoDigits(text, 0, 24);
  const auto m = TwoDigits(text, 3, 60);
  const auto s = TwoDigits(text, 6, 60);
  if (!h || !m || !s) return std::nullopt;
  std::optional<int> hundredths = 0;
  if (text.size() == 11) {
    if (text[8] != '.') return std::nullopt;
    hundredths = TwoDigits(text, 9, 100);
    if (!hundredths) return std::nullopt;
  }
  return ((*h * 60LL + *m) * 60 + *s) * kNsPerSecond + *hundredths * kNsPerCentisecond;
}

std::optional<std::int64_t> ParseSeconds(std::string_view text, bool allow_minus) {
  if (text.empty()) return std::nullopt;
  const bool minus = text.front() == '-';
  if (!(text.front() == '+' || (minus && allow_minus))) return std::nullopt;
  text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsDigit)) return std::nullopt;
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > 9 ||
       !std::all_of(fraction.begin(), fraction.end(), IsDigit))) {
    return std::nullopt;
  }
  // Accumulate with the cap checked at each digit, so no length overflows.
  constexpr std::int64_t kMaxSeconds = kMaxRecordSpanNs / kNsPerSecond;
  std::int64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMaxSeconds) return std::nullopt;
  }
  std::int64_t nanos = 0;
  for (std::size_t i = 0; i < 9; ++i)
    nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  const std::int64_t ns = seconds * kNsPerSecond + nanos;
  if (ns > kMaxRecordSpanNs) return std::nullopt;
  return minus ? -ns : ns;
}

std::optional<TimeSpec> ParseTimeSpec(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    if (auto ns = ParseSeconds(text, false)) return TimeSpec{false, *ns};
    return std::nullopt;
  }
  if (auto ns = ParseTimeOfDay(text)) return TimeSpec{true, *ns};
  return std::nullopt;
}

std::optional<Key> ParseKeyName(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string lower = Lower(text);
  for (const NamedKey& named : kKeyNames) {
    if (lower == named.name) return named.key;
  }
  // One character: a single well-formed UTF-8 sequence that code page 437
  // holds ('?' is what the conversion gives for one it lacks).
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const Utf8Step step = DecodeUtf8(bytes);
  if (!step.code_point || step.length != text.size()) return std::nullopt;
  const std::string cp437 = Utf8ToCp437(text);
  if (cp437.size() != 1 || cp437[0] == '\0' || (cp437[0] == '?' && text != "?"))
    return std::nullopt;
  return Key::Char(static_cast<std::uint8_t>(cp437[0]));
}

namespace {

// One option: its name (and a short alias), the placeholder of its value
// (none for a flag), whether it may be given more than once, its lines of
// the usage text, and what it does with its value. This one table drives
// the parsing, the usage text and the check of the manual page.
struct OptionSpec {
  std::string_view name;
  std::string_view alias;
  std::string_view value_name;
  bool repeatable;
  std::string_view help;  // continuation lines after '\n'
  void (*apply)(Draft& draft, RecordOptions& options, std::string_view name,
                std::string_view value);
};

void ApplyStart(Draft& draft, RecordOptions&, std::string_view, std::string_view value) {
  draft.start = ParseTimeOfDay(value);
  if (!draft.start) {
    throw UsageError("--start: bad time of day " + Quoted(value) + " (HH:MM:SS or HH:MM:SS.hh)");
  }
}

void ApplyUntil(Draft& draft, RecordOptions&, std::string_view name, std::string_view value) {
  draft.until = RequireTime(name, value);
}

void ApplyKey(Draft& draft, RecordOptions&, std::string_view name, std::string_view value) {
  const auto parts = SplitAtEquals(value);
  const std::string_view time_text = parts ? parts->first : value;
  const TimeSpec time = RequireTime(name, time_text);
  Key key = Key::Char(' ');
  if (parts) {
    const auto named = ParseKeyName(parts->second);
    if (!named) throw UsageError("--key: unknown KEY " + Quoted(parts->second));
    key = *named;
  }
  draft.keys.push_back({{time, std::string(time_text)}, key});
}

void ApplySnap(Draft& draft, RecordOptions&, std::string_view name, std::string_view value) {
  const auto parts = SplitAtEquals(value);
  if (!parts) throw UsageError("--snap: expected TIME=FILE, got " + Quoted(value));
  const TimeSpec time = RequireTime(name, parts->first);
  draft.snaps.push_back({{time, std::string(parts->first)}, RequireFile(name, parts->second)});
}

void ApplyStep(Draft& draft, RecordOptions&, std::string_view name, std::string_view value) {
  const auto parts = SplitAtEquals(value);
  if (!parts) throw UsageError("--step: expected TIME=OFFSET, got " + Quoted(value));
  const TimeSpec time = RequireTime(name, parts->first);
  const auto offset = ParseSeconds(parts->second, true);
  if (!offset) {
    if (HasSecondsShape(parts->second, true))
      throw UsageError(TooLong(name, "OFFSET", parts->second));
    throw UsageError("--step: bad OFFSET " + Quoted(parts->second) + " (+SECONDS or -SECONDS)");
  }
  draft.steps.push_back({{time, std::string(parts->first)}, *offset});
}

template <std::optional<std::filesystem::path> RecordOptions::*kFile>
void ApplyFile(Draft&, RecordOptions& options, std::string_view name, std::string_view value) {
  options.*kFile = RequireFile(name, value);
}

template <bool RecordOptions::*kFlag>
void ApplyFlag(Draft&, RecordOptions& options, std::string_view, std::string_view) {
  options.*kFlag = true;
}

constexpr std::array<OptionSpec, 11> kOptions = {{
    {"--start", "", "TIME", false, "simulated time of day at the start (default 12:00:00.00)",
     ApplyStart},
    {"--until", "", "TIME", false, "stop there if the program has not ended (default +60)",
     ApplyUntil},
    {"--key", "", "TIME[=KEY]", true,
     "a key press at TIME; KEY is one character or a name\n"
     "(space, enter, esc, f1 ... f12, left, right, up, down); default space",
     ApplyKey},
    {"--snap", "", "TIME=FILE", true, "write the screen as it stands at TIME (repeatable)",
     ApplySnap},
    {"--final", "", "FILE", false, "write the screen as it stands when the run ends",
     ApplyFile<&RecordOptions::final_png>},
    {"--tones", "", "FILE", false, "write the tone log", ApplyFile<&RecordOptions::tones_csv>},
    {"--wav", "", "FILE", false, "write the speaker: 16-bit PCM mono WAV, 48000 Hz",
     ApplyFile<&RecordOptions::wav>},
    {"--gif", "", "FILE", false,
     "write an animated GIF of the screen, every frame at its true time",
     ApplyFile<&RecordOptions::gif>},
    {"--step", "", "TIME=OFFSET", true,
     "step the simulated wall clock by OFFSET (+SECONDS or -SECONDS,\n"
     "decimals allowed) at TIME (repeatable)",
     ApplyStep},
    {"--help", "-h", "", true, "print this text and do nothing else",
     ApplyFlag<&RecordOptions::help>},
    {"--version", "", "", true, "print the version and do nothing else",
     ApplyFlag<&RecordOptions::version>},
}};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string_view> RecordOptionNames() {
  std::vector<std::string_view> names;
  for (const OptionSpec& option : kOptions) names.push_back(option.name);
  return names;
}

std::string RecordUsage() {
  constexpr std::size_t kHelpColumn = 21;
  std::string usage = "velm-record [OPTIONS] [--] [COMMAND TAIL ...]\n";
  for (const OptionSpec& option : kOptions) {
    std::string head = "  " + std::string(option.name);
    if (!option.alias.empty()) head += ", " + std::string(option.alias);
    if (!option.value_name.empty()) head += " " + std::string(option.value_name);
    head += head.size() < kHelpColumn - 1 ? std::string(kHelpColumn - head.size(), ' ') : " ";
    std::string help(option.help);
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, kHelpColumn, ' ');
    }
    usage += head + help + "\n";
  }
  usage +=
      "TIME is HH:MM:SS or HH:MM:SS.hh (a time of day, the first at or after the start,\n"
      "passing midnight if need be) or +SECONDS (decimals allowed) from the start.\n"
      "A FILE of - is standard output; a FIFO or a device is written straight into.\n";
  return usage;
}

RecordOptions ParseRecordArguments(std::span<const std::string> args) {
  RecordOptions options;
  Draft draft;
  std::set<std::string_view> given;  // options that may appear once
  std::size_t i = 0;
  bool after_separator = false;  // the tail was begun by "--"
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.empty() || arg.front() != '-') break;
    if (arg == "--") {
      ++i;
      after_separator = true;
      break;
    }
    // "--name=value" or "--name value".
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (const std::size_t eq = arg.find('=');
        eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionSpec* option = FindOption(name);
    if (option == nullptr || (option->value_name.empty() && inline_value)) {
      throw UsageError("unknown option " + Quoted(name));
    }
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (!option->value_name.empty()) {
      if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (!option->repeatable && !given.insert(option->name).second) {
      throw UsageError(std::string(name) + " is given more than once");
    }
    option->apply(draft, options, option->name, value);
  }

  // A tail begun by its first word (not by "--") that holds one of the
  // options was most likely meant to be given the option: it is kept in
  // the tail, as the rule says, and pointed out.
  for (std::size_t first = i; i < args.size(); ++i) {
    if (i > first) options.command_tail += ' ';
    options.command_tail += args[i];
    const std::string_view word = args[i];
    const std::string_view name = word.starts_with("--") ? word.substr(0, word.find('=')) : word;
    if (!after_separator && options.warnings.empty() && FindOption(name) != nullptr) {
      options.warnings.push_back("the command tail starts at " + Quoted(args[first]) + ", so " +
                                 Quoted(word) +
                                 " is part of it, not an option; put the options first");
    }
  }

  // Now that the start is known, every TIME finds its place.
  if (draft.start) options.start_ns_of_day = *draft.start;
  const std::int64_t start = options.start_ns_of_day;
  if (draft.until) options.until_ns = draft.until->OffsetFrom(start);
  for (const auto& [timed, key] : draft.keys)
    options.keys.push_back({timed.time.OffsetFrom(start), key});
  for (const auto& [timed, offset] : draft.steps)
    options.steps.push_back({timed.time.OffsetFrom(start), offset});
  for (const auto& [timed, file] : draft.snaps) {
    options.snaps.push_back({timed.time.OffsetFrom(start), file, timed.time_text});
  }

  // What would only fail once the run is over is refused before it.
  for (const SnapRequest& snap : options.snaps) {
    if (snap.at_ns > options.until_ns) {
      throw UsageError("--snap " + Quoted(snap.time_text) + " (" +
                       ClockWithHundredths((start + snap.at_ns) % kNsPerDay) +
                       ") lies after --until (" +
                       ClockWithHundredths((start + options.until_ns) % kNsPerDay) + ")");
    }
  }
  if (options.wav && MostSamplesOfRun(options.until_ns, kSampleRate) > kMaxWavSamples) {
    throw UsageError("--wav: a run of " + std::to_string(options.until_ns / kNsPerSecond) +
                     " s is too long for a WAV file (at most " +
                     std::to_string(kMaxWavSamples / kSampleRate) + " s); give an earlier --until");
  }
  return options;
}

}  // namespace velm
