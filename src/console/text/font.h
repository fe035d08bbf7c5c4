// The 8 x 14 text glyphs of the screen, indexed by code page 437 byte.
//
// Loaded from a PSF1 or PSF2 console font (plain or gzip-compressed). When
// the font carries a Unicode table, each code page 437 byte is mapped through
// its Unicode code point to the first glyph the table lists for it; a code
// point the font lacks shows the font's glyph for "?" (NUL, which the table
// rarely lists, shows blank instead). A font without a Unicode table is taken
// to be in code page 437 order: glyph index = byte.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velm {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

// One glyph: 14 rows, bit 7 of each byte the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Font {
 public:
  // Reads a PSF font file (plain or .gz). Throws FontError with a message
  // naming the file and the fault for a missing, truncated or malformed
  // file, or one whose glyphs are not 8 x 14.
  static Font Load(const std::string& path);
  // Parses PSF bytes already in memory (decompressed or gzip); `name` is used
  // in error messages.
  static Font Parse(std::span<const std::uint8_t> bytes, const std::string& name);
  // Parses PSF bytes that are not compressed (what Parse does after
  // inflating); the only reader in a build without zlib.
  static Font ParsePsf(std::span<const std::uint8_t> bytes, const std::string& name);
  // A font from 256 glyphs given directly, in code page 437 order (tests).
  static Font FromGlyphs(const std::array<Glyph, 256>& glyphs);

  [[nodiscard]] const Glyph& glyph(std::uint8_t cp437) const { return glyphs_[cp437]; }
  // Whether the font has a glyph of its own for `cp437`, rather than
  // showing it as "?" (or NUL as blank). Every glyph given directly counts.
  [[nodiscard]] bool HasGlyph(std::uint8_t cp437) const { return own_glyphs_[cp437]; }

 private:
  std::array<Glyph, 256> glyphs_{};
  std::bitset<256> own_glyphs_;
};

// The font path used when VELM_FONT is not set, fixed when the program was
// configured.
[[nodiscard]] std::string DefaultFontPath();

}  // namespace velm
