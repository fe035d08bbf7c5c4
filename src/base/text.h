// The text helpers the whole program shares: LeadingNumber, NumberText and
// the BASIC-style slices (first n, last n, n from a 1-based position).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velm {

// The number at the start of a text, as a real: leading blanks skipped, an
// optional sign, digits with at most one decimal point, up to the first
// character that cannot continue the number. 0 when there is none.
[[nodiscard]] float LeadingNumber(std::string_view text);

// A whole number as text: a blank (a minus sign when negative), then the
// digits without leading zeros. 0 -> " 0", 12 -> " 12", -5 -> "-5".
[[nodiscard]] std::string NumberText(std::int64_t value);

// The text without its leading blanks (code 32 only), a-z turned into A-Z
// and every other character kept: how the command tail is read.
[[nodiscard]] std::string UpperCasedWithoutLeadingBlanks(std::string_view text);

[[nodiscard]] inline std::string FirstChars(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, n));
}
[[nodiscard]] inline std::string LastChars(std::string_view s, std::size_t n) {
  return std::string(n >= s.size() ? s : s.substr(s.size() - n));
}
// n characters from 1-based position `from` (fewer at the end of the text).
[[nodiscard]] inline std::string MidChars(std::string_view s, std::size_t from, std::size_t n) {
  if (from < 1 || from > s.size()) return {};
  return std::string(s.substr(from - 1, n));
}
[[nodiscard]] inline bool Contains(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}

}  // namespace velm
