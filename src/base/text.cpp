// The text helpers: the number a text begins with, a number's text, and the
// command tail's upper-casing.
#include "base/text.h"

#include <cmath>

namespace velm {

float LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  bool point = false;
  double scale = 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return static_cast<float>(negative ? -value : value);
}

std::string NumberText(std::int64_t value) {
  if (value < 0) return "-" + std::to_string(-value);
  return " " + std::to_string(value);
}

std::string UpperCasedWithoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  std::string result =
      first == std::string_view::npos ? std::string() : std::string(text.substr(first));
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace velm
