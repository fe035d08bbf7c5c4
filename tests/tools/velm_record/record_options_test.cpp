// velm-record's command line: TIME, OFFSET and KEY values, and whole
// argument lists, valid and malformed (a malformed one exits with status 2
// and a pointer to the usage).
#include "velm_record/record_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "support/time_units.h"
#include "velm_record/recorder.h"

namespace velm {

// Readable failures for whole option sets (found by GoogleTest).
void PrintTo(const RecordOptions& o, std::ostream* os) {
  *os << "{start " << o.start_ns_of_day << ", until " << o.until_ns << ", keys [";
  for (const auto& k : o.keys)
    *os << k.at_ns << ":" << +k.key.character << "/" << +k.key.scan << " ";
  *os << "], steps [";
  for (const auto& s : o.steps) *os << s.at_ns << ":" << s.offset_ns << " ";
  *os << "], snaps [";
  for (const auto& s : o.snaps) *os << s.at_ns << ":" << s.file << " ";
  *os << "], final " << o.final_png.value_or("-") << ", tones " << o.tones_csv.value_or("-")
      << ", wav " << o.wav.value_or("-") << ", gif " << o.gif.value_or("-") << ", tail \""
      << o.command_tail << "\", help " << o.help << "}";
}

namespace {

using test::kMs;
using test::kSec;

constexpr std::int64_t kHour = 3600 * kSec;

TEST(RecordTime, TimeOfDayAndSecondsTable) {
  struct Case {
    const char* text;
    std::optional<TimeSpec> expected;
  };
  const Case cases[] = {
      {"00:00:00", TimeSpec{true, 0}},
      {"12:34:56", TimeSpec{true, 12 * kHour + 34 * 60 * kSec + 56 * kSec}},
      {"23:59:59.99", TimeSpec{true, kNsPerDay - 10 * kMs}},
      {"07:30:00.05", TimeSpec{true, 7 * kHour + 30 * 60 * kSec + 50 * kMs}},
      {"+0", TimeSpec{false, 0}},
      {"+60", TimeSpec{false, 60 * kSec}},
      {"+1.5", TimeSpec{false, 1500 * kMs}},
      {"+0.000000001", TimeSpec{false, 1}},
      {"+007", TimeSpec{false, 7 * kSec}},
      {"+2678400", TimeSpec{false, 31 * kNsPerDay}},  // the cap itself
      // Malformed: garbage, signs, spacing, exponent, too precise.
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+.", std::nullopt},
      {"+.5", std::nullopt},
      {"+5.", std::nullopt},
      {"+1e3", std::nullopt},
      {"+0x10", std::nullopt},
      {"+ 5", std::nullopt},
      {" +5", std::nullopt},
      {"+5 ", std::nullopt},
      {"++5", std::nullopt},
      {"-5", std::nullopt},
      {"5", std::nullopt},
      {"+1.0000000001", std::nullopt},
      // Past the cap, and far past anything a 64-bit count holds.
      {"+2678400.000000001", std::nullopt},
      {"+2678401", std::nullopt},
      {"+99999999999999999999999999999", std::nullopt},
      // Times of day out of range or in another shape.
      {"24:00:00", std::nullopt},
      {"23:60:00", std::nullopt},
      {"23:59:60", std::nullopt},
      {"99:99:99", std::nullopt},
      {"1:00:00", std::nullopt},
      {"12:00", std::nullopt},
      {"12:00:00.5", std::nullopt},
      {"12:00:00.123", std::nullopt},
      {"12:00:00.", std::nullopt},
      {"12:00:00,50", std::nullopt},
      {"12-00-00", std::nullopt},
      {"ab:cd:ef", std::nullopt},
      {"-12:00:00", std::nullopt},
      {"12:00:00 ", std::nullopt},
      {":::::::::::", std::nullopt},
      {"+\xff", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTimeSpec(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(RecordTime, OffsetsAllowBothSignsUnderTheSameRules) {
  EXPECT_EQ(ParseSeconds("-0.5", true), -500 * kMs);
  EXPECT_EQ(ParseSeconds("+3600", true), kHour);
  EXPECT_EQ(ParseSeconds("-2678400", true), -31 * kNsPerDay);
  EXPECT_EQ(ParseSeconds("-2678401", true), std::nullopt);
  EXPECT_EQ(ParseSeconds("-0.5", false), std::nullopt);
  EXPECT_EQ(ParseSeconds("--1", true), std::nullopt);
  EXPECT_EQ(ParseSeconds("3600", true), std::nullopt);
}

TEST(RecordTime, ATimeOfDayIsTheFirstAtOrAfterTheStart) {
  const std::int64_t start = 23 * kHour + 59 * 60 * kSec + 50 * kSec;  // 23:59:50
  EXPECT_EQ((TimeSpec{true, start}).OffsetFrom(start), 0);
  EXPECT_EQ((TimeSpec{true, 10 * kSec}).OffsetFrom(start), 20 * kSec);  // past midnight
  EXPECT_EQ((TimeSpec{true, start - 10 * kMs}).OffsetFrom(start), kNsPerDay - 10 * kMs);
  EXPECT_EQ((TimeSpec{false, 5 * kSec}).OffsetFrom(start), 5 * kSec);
}

TEST(RecordKey, NamesAndSingleCharacters) {
  struct Case {
    const char* text;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"space", Key::Char(' ')},
      {"SPACE", Key::Char(' ')},
      {"Enter", Key::Char(13)},
      {"esc", Key::Char(27)},
      {"f1", Key::Extended(scan::kF1)},
      {"F10", Key::Extended(scan::kF1 + 9)},
      {"f11", Key::Extended(scan::kF11)},
      {"f12", Key::Extended(scan::kF12)},
      {"left", Key::Extended(scan::kLeft)},
      {"right", Key::Extended(scan::kRight)},
      {"up", Key::Extended(scan::kUp)},
      {"DOWN", Key::Extended(scan::kDown)},
      {"a", Key::Char('a')},
      {"A", Key::Char('A')},
      {"=", Key::Char('=')},
      {"?", Key::Char('?')},
      {" ", Key::Char(' ')},
      {"\xc3\xa9", Key::Char(0x82)},  // é in code page 437
      {"", std::nullopt},
      {"ab", std::nullopt},
      {"f0", std::nullopt},
      {"f13", std::nullopt},
      {"spac", std::nullopt},
      {"\xff", std::nullopt},          // not UTF-8
      {"\xc3", std::nullopt},          // cut short
      {"\xe2\x82\xac", std::nullopt},  // the euro sign: not in code page 437
      {"\xc3\xa9x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeyName(c.text), c.key) << '"' << c.text << '"';
  }
}

// Options built from the defaults by one change.
RecordOptions With(const std::function<void(RecordOptions&)>& change) {
  RecordOptions o;
  change(o);
  return o;
}

TEST(RecordArguments, TableOfCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::optional<RecordOptions> expected;  // none: malformed
  };
  const Case cases[] = {
      {{}, RecordOptions{}},
      {{"--help"}, With([](RecordOptions& o) { o.help = true; })},
      {{"--version"}, With([](RecordOptions& o) { o.version = true; })},
      {{"--start", "08:00:00", "--until", "08:01:30"}, With([](RecordOptions& o) {
         o.start_ns_of_day = 8 * kHour;
         o.until_ns = 90 * kSec;
       })},
      {{"--until=+5"}, With([](RecordOptions& o) { o.until_ns = 5 * kSec; })},
      // A later --start still places the TIMEs before it, passing midnight.
      {{"--until", "00:00:10", "--key", "23:59:55", "--start=23:59:50"}, With([](RecordOptions& o) {
         o.start_ns_of_day = kNsPerDay - 10 * kSec;
         o.until_ns = 20 * kSec;
         o.keys = {{5 * kSec, Key::Char(' ')}};
       })},
      {{"--until", "12:00:00"}, With([](RecordOptions& o) { o.until_ns = 0; })},
      {{"--until", "11:59:59.99"},
       With([](RecordOptions& o) { o.until_ns = kNsPerDay - 10 * kMs; })},
      {{"--key", "+3", "--key", "+3=f1", "--key=12:00:01=x", "--key", "+0.25=="},
       With([](RecordOptions& o) {
         o.keys = {{3 * kSec, Key::Char(' ')},
                   {3 * kSec, Key::Extended(scan::kF1)},
                   {1 * kSec, Key::Char('x')},
                   {250 * kMs, Key::Char('=')}};
       })},
      {{"--snap", "+5=a=b.png", "--snap=12:00:01=c.png"}, With([](RecordOptions& o) {
         o.snaps = {{5 * kSec, "a=b.png", "+5"}, {1 * kSec, "c.png", "12:00:01"}};
       })},
      // A snapshot at --until itself is the final screen.
      {{"--until", "+5", "--snap", "12:00:05=a.png"}, With([](RecordOptions& o) {
         o.until_ns = 5 * kSec;
         o.snaps = {{5 * kSec, "a.png", "12:00:05"}};
       })},
      // The longest run a WAV can hold (12 h 25 min 39 s at 48000 Hz).
      {{"--wav", "w.wav", "--until", "+44739"}, With([](RecordOptions& o) {
         o.wav = "w.wav";
         o.until_ns = 44739 * kSec;
       })},
      // Which outputs share a file is for the file system to say.
      {{"--final", "x.png", "--snap", "+1=x.png"}, With([](RecordOptions& o) {
         o.final_png = "x.png";
         o.snaps = {{1 * kSec, "x.png", "+1"}};
       })},
      {{"--step", "+2=-0.5", "--step", "12:00:10=+3600"}, With([](RecordOptions& o) {
         o.steps = {{2 * kSec, -500 * kMs}, {10 * kSec, kHour}};
       })},
      {{"--final", "f.png", "--tones", "t.csv", "--wav=w.wav", "--gif", "a.gif"},
       With([](RecordOptions& o) {
         o.final_png = "f.png";
         o.tones_csv = "t.csv";
         o.wav = "w.wav";
         o.gif = "a.gif";
       })},
      // The first argument that is not an option starts the tail.
      // ... and an option's name inside it is pointed out, once.
      {{"07:30", "QUIT", "--key", "+1", "--final=x.png"}, With([](RecordOptions& o) {
         o.command_tail = "07:30 QUIT --key +1 --final=x.png";
         o.warnings = {
             "the command tail starts at \"07:30\", so \"--key\" is part of it, not an option; "
             "put the options first"};
       })},
      {{"--until", "+2", "--", "--key", "+1"}, With([](RecordOptions& o) {
         o.until_ns = 2 * kSec;
         o.command_tail = "--key +1";
       })},
      {{"--", ""}, RecordOptions{}},
      {{"a", "", "b"}, With([](RecordOptions& o) { o.command_tail = "a  b"; })},
      {{"--", "\x01\xff:"}, With([](RecordOptions& o) { o.command_tail = "\x01\xff:"; })},
      // Malformed.
      {{"--until"}, std::nullopt},
      {{"--bogus", "1"}, std::nullopt},
      {{"--bogus=1"}, std::nullopt},
      {{"-x"}, std::nullopt},
      {{"-"}, std::nullopt},
      {{"--start", "+5"}, std::nullopt},
      {{"--start", "24:00:00"}, std::nullopt},
      {{"--until", "soon"}, std::nullopt},
      {{"--until", "+1e3"}, std::nullopt},
      {{"--until", "+99999999999999999999"}, std::nullopt},
      {{"--until", "+5", "--until", "+6"}, std::nullopt},
      {{"--final", "a.png", "--final", "b.png"}, std::nullopt},
      {{"--key", "soon"}, std::nullopt},
      {{"--key", "+3=f13"}, std::nullopt},
      {{"--key", "+3="}, std::nullopt},
      {{"--snap", "+3"}, std::nullopt},
      {{"--snap", "+3="}, std::nullopt},
      {{"--snap", "=x.png"}, std::nullopt},
      {{"--step", "+3"}, std::nullopt},
      {{"--step", "+3=5"}, std::nullopt},
      {{"--step", "+3=+2678401"}, std::nullopt},
      {{"--final", ""}, std::nullopt},
      {{"--gif", "a.gif", "--gif", "b.gif"}, std::nullopt},
      // What would fail only after the run is refused before it.
      {{"--snap", "+61=late.png"}, std::nullopt},
      {{"--until", "12:00:10", "--snap", "12:00:10.01=late.png"}, std::nullopt},
      {{"--wav", "w.wav", "--until", "+44740"}, std::nullopt},
      {{"--until", "+86400", "--wav", "w.wav"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " [" + a + "]";
    SCOPED_TRACE("arguments:" + line);
    if (c.expected) {
      EXPECT_EQ(ParseRecordArguments(c.args), *c.expected);
      continue;
    }
    EXPECT_THROW((void)ParseRecordArguments(c.args), UsageError);
    // The command itself says so, with the usage, and exits with 2 before
    // running anything.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RecordMain(c.args, Settings{}, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(err.str().starts_with("velm-record: ")) << err.str();
    // The reason and where to look, on one line, not the whole usage.
    EXPECT_TRUE(err.str().ends_with("; see velm-record --help\n")) << err.str();
    const std::string said = err.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// A value refused says what form it must take, or how far it may reach.
TEST(RecordArguments, ARefusedValueSaysTheFormOrTheLimit) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--until", "12:00"}, "--until: bad TIME \"12:00\" (HH:MM:SS, HH:MM:SS.hh or +SECONDS)"},
      {{"--key", "soon=x"}, "--key: bad TIME \"soon\" (HH:MM:SS, HH:MM:SS.hh or +SECONDS)"},
      {{"--until", "+99999999999"},
       "--until: TIME \"+99999999999\" is more than 31 days (at most +2678400)"},
      {{"--snap", "+2678400.5=x.png"}, "is more than 31 days (at most +2678400)"},
      {{"--step", "+1=-99999999"},
       "--step: OFFSET \"-99999999\" is more than 31 days (at most -2678400)"},
      {{"--step", "+1=5"}, "--step: bad OFFSET \"5\" (+SECONDS or -SECONDS)"},
  };
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    try {
      (void)ParseRecordArguments(args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
}

// Only a tail begun by its own first word is looked at for options' names;
// after "--" the tail is what was asked for.
TEST(RecordArguments, OptionsInsideTheCommandTailAreWarnedOf) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--until", "+3", "07:30", "--final", "late.png"}, "\"--final\" is part of it"},
      {{"07:30", "-h"}, "\"-h\" is part of it"},
      {{"07:30", "--gif=a.gif"}, "\"--gif=a.gif\" is part of it"},
      {{"--", "07:30", "--final", "late.png"}, nullptr},
      {{"07:30", "QUIT", "--nonsense"}, nullptr},
      {{"07:30", "QUIT"}, nullptr},
  };
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const RecordOptions options = ParseRecordArguments(args);
    if (says == nullptr) {
      EXPECT_TRUE(options.warnings.empty());
    } else {
      ASSERT_EQ(options.warnings.size(), 1u);
      EXPECT_NE(options.warnings[0].find(says), std::string::npos) << options.warnings[0];
    }
  }
}

TEST(RecordArguments, HelpAndVersionPrintOnStdout) {
  // The version is the project's, "MAJOR.MINOR.PATCH".
  const std::pair<std::string, std::string> cases[] = {
      {"--help", RecordUsage()},
      {"-h", RecordUsage()},
      {"--version", "velm-record [0-9]+\\.[0-9]+\\.[0-9]+\n"},
  };
  for (const auto& [arg, text] : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> args = {arg};
    EXPECT_EQ(RecordMain(args, Settings{}, out, err), 0) << arg;
    if (arg == "--version") {
      EXPECT_TRUE(std::regex_match(out.str(), std::regex(text))) << out.str();
    } else {
      EXPECT_EQ(out.str(), text);
    }
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(VELM_DATA_DIR) + "/../" + relative);
  EXPECT_TRUE(in) << relative;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The usage is checked against texts written apart from the table that
// makes it: the manual page's entries and the README's usage block.
TEST(RecordArguments, TheUsageNamesTheManualPagesOptionsWithTheirValues) {
  // An entry ".BI \-\-key " TIME\fR[\fB=\fIKEY\fR]"" reads "--key TIME[=KEY]".
  const std::string page = ReadSource("data/velm-record.1");
  const std::string options = page.substr(page.find(".SH OPTIONS"));
  const std::regex entry(R"re(^\.BI? (\\-\\-[a-z]+)(?: "(.*)")?$)re", std::regex::multiline);
  const std::string usage = RecordUsage();
  int entries = 0;
  for (auto it = std::sregex_iterator(options.begin(), options.end(), entry);
       it != std::sregex_iterator(); ++it) {
    std::string head = std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-");
    head += std::regex_replace((*it)[2].str(), std::regex(R"(\\f[BIR])"), "");
    SCOPED_TRACE(head);
    ++entries;
    // The usage lists it first on a line of its own, followed by its help
    // (after a blank) or by another name of it (", -h").
    const std::string line_start = "\n  " + head;
    const std::size_t at = ("\n" + usage).find(line_start);
    ASSERT_NE(at, std::string::npos) << usage;
    const char after = ("\n" + usage)[at + line_start.size()];
    EXPECT_TRUE(after == ' ' || after == ',') << usage;
  }
  // And of what a new user trips over: where the tail starts, what may not
  // be written, every ending signal, the message of a malformed line.
  std::string flat = page;
  for (std::size_t at; (at = flat.find('\n')) != std::string::npos;) flat[at] = ' ';
  for (const char* phrase :
       {"so options go first", "as a shell's .B > refuses it", "is written in place at the end",
        "SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, the real-time signals",
        "with the reason and a pointer to \\-\\-help", "named by its path or as standard output"}) {
    EXPECT_NE(flat.find(phrase), std::string::npos) << "velm-record(1) lacks \"" << phrase << '"';
  }
  // And the usage names no option the manual page leaves out.
  const std::regex usage_head(R"(^  --)", std::regex::multiline);
  EXPECT_EQ(std::distance(std::sregex_iterator(usage.begin(), usage.end(), usage_head),
                          std::sregex_iterator()),
            entries);
  EXPECT_GE(entries, 2);  // the page's entries were found at all
}

TEST(RecordArguments, TheReadmeShowsTheUsageAsPrinted) {
  const std::string readme = ReadSource("README.md");
  const std::size_t start = readme.find("```\nvelm-record [OPTIONS]");
  ASSERT_NE(start, std::string::npos) << "the README has no velm-record usage block";
  const std::size_t first = start + 4;
  const std::size_t end = readme.find("```", first);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(first, end - first), RecordUsage());
}

}  // namespace
}  // namespace velm
