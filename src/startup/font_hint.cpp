// The font's two lines: the failure with its package hint, and the count
// of the shown characters it has no glyph for.
#include "startup/font_hint.h"

#include <array>
#include <bitset>

#include "banner/texts.h"

namespace velm {

namespace {

// The texts of the clock and the driver that are not the banner's.
constexpr std::string_view kOtherTexts[] = {
    "Quit",        "Quiet",  // the options' marks (program.cpp)
    "0123456789:",           // the face's numerals, the readouts' times
    "am",          "pm",     // the 12-hour readout's suffix
    "Alarm: ",               // the alarm line's label
};

}  // namespace

std::string FontFailureLine(std::string_view fault, std::string_view path,
                            std::string_view default_path, std::string_view package) {
  std::string line = "velm: " + std::string(fault);
  if (path == default_path) {
    line += "; the console font comes with the package " + std::string(package) +
            " (apt-get install " + std::string(package) +
            "), or set VELM_FONT to an 8 x 14 PSF font";
  }
  return line;
}

std::string ShownCharacters() {
  std::bitset<256> seen;
  std::string shown;
  auto add = [&](std::string_view text) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (!seen[byte]) shown += c;
      seen[byte] = true;
    }
  };
  for (std::string_view row : banner_text::kLogo) add(row);
  for (std::string_view text :
       {banner_text::kTitle, banner_text::kVoiceMail, banner_text::kProductLineHeading,
        banner_text::kExampleLine, banner_text::kMakerName, banner_text::kTelephone}) {
    add(text);
  }
  for (std::string_view line : banner_text::kAddress) add(line);
  for (std::string_view product : banner_text::kProductLine) add(product);
  for (std::string_view text : kOtherTexts) add(text);
  return shown;
}

std::optional<std::string> MissingGlyphsLine(const Font& font, std::string_view path) {
  int missing = 0;
  for (const char c : ShownCharacters()) {
    if (!font.HasGlyph(static_cast<std::uint8_t>(c))) ++missing;
  }
  if (missing == 0) return std::nullopt;
  return std::string(path) + ": no glyph for " + std::to_string(missing) +
         " of the characters the program shows (they show as \"?\")";
}

}  // namespace velm
