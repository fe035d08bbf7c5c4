// Which times of day an alarm text matches, and the line that tells of one
// that matches none or is cut short.
#include "startup/alarm_warning.h"

#include <optional>
#include <string_view>

#include "base/text.h"

namespace velm {

namespace {

constexpr std::size_t kCompared = 5;  // characters of the alarm compared

struct Span {
  std::string first, last;  // the first and last time texts that match
};

// The times of day that begin with `alarm_text` (at most five characters,
// so only the hh:mm of a time decides). They are one run of seconds, since
// the text is a prefix of hh:mm:ss; 24:00 is the 24:00:00 of the day's
// last half second.
std::optional<Span> MatchedTimes(std::string_view alarm_text) {
  alarm_text = alarm_text.substr(0, kCompared);
  const auto two = [](int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  };
  std::optional<Span> span;
  for (int minute = 0; minute <= 24 * 60; ++minute) {
    const std::string hh_mm = two(minute / 60) + ":" + two(minute % 60);
    if (!(hh_mm + ":00").starts_with(alarm_text)) continue;
    if (!span) span = Span{hh_mm + ":00", {}};
    span->last = hh_mm + (minute == 24 * 60 ? ":00" : ":59");
  }
  return span;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Why no time of day begins with `alarm_text`, as a hint in parentheses.
std::string WhyNever(const Options& options) {
  const std::string_view text = options.alarm_text;
  const std::string_view tail = options.command_text;
  // A word later in the tail that would have served as the alarm.
  for (std::size_t at = tail.find(' '); at != std::string_view::npos; at = tail.find(' ', at + 1)) {
    const std::string_view word = tail.substr(at + 1, tail.find(' ', at + 1) - (at + 1));
    if (Contains(word, ":") && MatchedTimes(FirstChars(word, kCompared))) {
      if (const std::size_t blank = text.find(' ');
          blank != std::string_view::npos && blank > 0 && MatchedTimes(text.substr(0, blank))) {
        break;  // the alarm itself is a shorter one, cut by the blank
      }
      return "the alarm time must start the command tail, as in \"velm " + std::string(word) + "\"";
    }
  }
  if (const std::size_t blank = text.find(' ');
      blank != std::string_view::npos && blank > 0 && MatchedTimes(text.substr(0, blank))) {
    return "the blank after " + Quoted(text.substr(0, blank)) +
           " is compared too: an alarm shorter than five characters must stand alone";
  }
  if (text.size() >= 4 && IsDigit(text[0]) && text[1] == ':' && IsDigit(text[2]) &&
      IsDigit(text[3])) {
    return "hours have two digits, as in \"0" + std::string(text.substr(0, 4)) + "\"";
  }
  if (text.size() == kCompared && IsDigit(text[0]) && IsDigit(text[1]) && text[2] == ':' &&
      IsDigit(text[3]) && IsDigit(text[4])) {
    return "hours run from 00 to 23 and minutes from 00 to 59";
  }
  return "give it as hh:mm, 24-hour, as in \"velm 07:30\"";
}

}  // namespace

std::string AlarmWarning(const Options& options) {
  if (!options.alarm_set) return {};
  const std::string_view tail = options.command_text;
  const std::optional<Span> matched = MatchedTimes(options.alarm_text);
  if (!matched) {
    return "the alarm " + Quoted(options.alarm_text) +
           " can never sound: no time of day hh:mm:ss begins with it (" + WhyNever(options) + ")";
  }
  const std::string_view word = tail.substr(0, tail.find(' '));
  if (word.size() <= kCompared) return {};
  std::string line = "only the first five characters of the alarm " + Quoted(word) +
                     " are compared, with the 24-hour time of day: it sounds from " +
                     matched->first + " to " + matched->last;
  // "07:30PM": the evening is 19:30.
  const std::string_view rest = word.substr(kCompared);
  if (rest.starts_with("PM") && IsDigit(word[0]) && IsDigit(word[1]) && word[2] == ':') {
    const int hour = (word[0] - '0') * 10 + (word[1] - '0');
    if (hour < 12) {
      line += " (for the evening write " + std::to_string(hour + 12) +
              std::string(word.substr(2, 3)) + ")";
    }
  }
  return line;
}

}  // namespace velm
