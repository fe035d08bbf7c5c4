// PLACEHOLDER: replaced by the PSF loader.
#include "console/font.h"
#include <cstdlib>
namespace velm {
Font Font::Load(const std::string&) { return Font(); }
Font Font::Parse(std::span<const std::uint8_t>, const std::string&) { return Font(); }
Font Font::FromGlyphs(const std::array<Glyph, 256>& g) { Font f; f.glyphs_ = g; return f; }
std::string DefaultFontPath() { return VELM_DEFAULT_FONT; }
std::string FontPathFromEnvironment() {
  const char* e = std::getenv("VELM_FONT");
  return e && *e ? e : DefaultFontPath();
}
}  // namespace velm
