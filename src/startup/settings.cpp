// Reading the settings: each variable once, its value checked, a refused
// value said in one line.
#include "startup/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

namespace velm {

namespace {

std::string_view WithoutSurroundingBlanks(std::string_view value) {
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// `name="value"` as the complaint shows it: short and without control bytes.
std::string Shown(std::string_view name, std::string_view given) {
  std::string shown;
  for (std::size_t i = 0; i < given.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(given[i]);
    shown += c < 32 || c == 127 ? '?' : static_cast<char>(c);
  }
  if (given.size() > 40) shown += "...";
  return std::string(name) + "=\"" + shown + "\"";
}

void ReadVolume(const std::optional<std::string>& given, Settings& settings) {
  if (!given) return;
  const std::string_view value = WithoutSurroundingBlanks(*given);
  int percent = -1;
  if (!value.empty() && value.front() >= '0' && value.front() <= '9') {
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
    if (error != std::errc() || end != value.data() + value.size()) percent = -1;
  }
  if (percent < 0 || percent > 100) {
    settings.complaints.push_back(Shown("VELM_VOLUME", *given) + " is not a level from 0 to 100; " +
                                  std::to_string(kDefaultVolumePercent) + " is used");
    return;
  }
  settings.volume_percent = percent;
}

void ReadFullscreen(const std::optional<std::string>& given, Settings& settings) {
  if (!given) return;
  std::string value(WithoutSurroundingBlanks(*given));
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kOn = {"1", "yes", "true", "on"};
  constexpr std::array<std::string_view, 5> kOff = {"", "0", "no", "false", "off"};
  if (std::find(kOn.begin(), kOn.end(), value) != kOn.end()) {
    settings.fullscreen = true;
  } else if (std::find(kOff.begin(), kOff.end(), value) == kOff.end()) {
    settings.complaints.push_back(Shown("VELM_FULLSCREEN", *given) +
                                  " is neither on (1, yes, true, on) nor off (0, no, false, off); "
                                  "a window is used");
  }
}

}  // namespace

Settings ReadSettings(const Environment& environment) {
  Settings settings;
  if (const std::optional<std::string> font = environment("VELM_FONT"); font && !font->empty()) {
    settings.font_path = *font;
  }
  ReadVolume(environment("VELM_VOLUME"), settings);
  ReadFullscreen(environment("VELM_FULLSCREEN"), settings);
  if (const std::optional<std::string> trace = environment("VELM_TRACE"))
    settings.trace_path = *trace;
  return settings;
}

Environment ProcessEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace velm
