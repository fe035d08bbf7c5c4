// The PSF1 / PSF2 console font parser and its code page 437 mapping.
//
// Every size read from a header is checked
// against the bytes actually present before it is used, so a damaged file
// gives a FontError naming the file rather than a crash or a huge
// allocation.
#include "console/text/font.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/utf8.h"
#include "console/text/code_page.h"

namespace velm {

namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::uint32_t kPsf2FlagHasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;

constexpr std::size_t kGlyphBytes = kGlyphHeight;  // one byte per 8-pixel row
constexpr std::size_t kQuestionMark = '?';

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void Fail(const std::string& name, const std::string& fault) {
  throw FontError(name + ": " + fault);
}

std::uint32_t ReadLe32(Bytes bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool StartsWith(Bytes bytes, Bytes prefix) {
  return bytes.size() >= prefix.size() &&
         std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// What the mapping needs from a parsed font: the glyph bitmaps and, when the
// font has a Unicode table, the first glyph listed for each code point.
struct PsfGlyphs {
  Bytes bitmaps;  // glyph_count * kGlyphBytes
  std::size_t glyph_count = 0;
  std::optional<std::unordered_map<char32_t, std::size_t>> unicode;
};

void CheckGlyphSize(std::uint32_t width, std::uint32_t height, const std::string& name) {
  if (width != kGlyphWidth || height != kGlyphHeight) {
    Fail(name, "glyphs are " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; 8 x 14 is needed");
  }
}

Bytes GlyphBitmaps(Bytes bytes, std::size_t offset, std::uint64_t glyph_count,
                   const std::string& name) {
  const std::uint64_t needed = glyph_count * kGlyphBytes;  // cannot overflow: count < 2^32
  if (needed > bytes.size() - offset) {
    Fail(name, "glyph data cut short (" + std::to_string(glyph_count) + " glyphs need " +
                   std::to_string(needed) + " bytes, " + std::to_string(bytes.size() - offset) +
                   " present)");
  }
  return bytes.subspan(offset, static_cast<std::size_t>(needed));
}

[[noreturn]] void FailTableEnd(std::size_t glyph, const std::string& name) {
  Fail(name, "Unicode table ends before the entry of glyph " + std::to_string(glyph));
}

// PSF1: 4-byte header (magic, mode, bytes per glyph); 256 or 512 glyphs of
// 8 pixels' width; then optionally per glyph 16-bit little-endian code
// points ending in 0xFFFF, with 0xFFFE opening the glyph's sequences.
PsfGlyphs ParsePsf1(Bytes bytes, const std::string& name) {
  if (bytes.size() < 4) Fail(name, "PSF1 header cut short");
  const std::uint8_t mode = bytes[2];
  const std::uint8_t glyph_bytes = bytes[3];
  if (mode & ~(kPsf1Mode512 | kPsf1ModeHasTable | kPsf1ModeHasSequences)) {
    Fail(name, "unknown PSF1 mode bits " + std::to_string(mode));
  }
  CheckGlyphSize(8, glyph_bytes, name);

  PsfGlyphs font;
  font.glyph_count = (mode & kPsf1Mode512) ? 512 : 256;
  font.bitmaps = GlyphBitmaps(bytes, 4, font.glyph_count, name);
  if (!(mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences))) return font;

  auto& unicode = font.unicode.emplace();
  std::size_t at = 4 + font.bitmaps.size();
  for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (bytes.size() - at < 2) FailTableEnd(glyph, name);
      const std::uint16_t value = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1SequenceStart) in_sequences = true;
      if (!in_sequences) unicode.emplace(value, glyph);
    }
  }
  return font;
}

// PSF2: 32-byte header (magic, version, header size, flags, glyph count,
// bytes per glyph, height, width); the glyphs; then optionally per glyph
// UTF-8 code points ending in 0xFF, with 0xFE opening each sequence.
PsfGlyphs ParsePsf2(Bytes bytes, const std::string& name) {
  if (bytes.size() < kPsf2HeaderBytes) Fail(name, "PSF2 header cut short");
  const std::uint32_t version = ReadLe32(bytes, 4);
  const std::uint32_t header_size = ReadLe32(bytes, 8);
  const std::uint32_t flags = ReadLe32(bytes, 12);
  const std::uint32_t glyph_count = ReadLe32(bytes, 16);
  const std::uint32_t glyph_bytes = ReadLe32(bytes, 20);
  const std::uint32_t height = ReadLe32(bytes, 24);
  const std::uint32_t width = ReadLe32(bytes, 28);
  if (version != 0) Fail(name, "unsupported PSF2 version " + std::to_string(version));
  if (header_size < kPsf2HeaderBytes || header_size > bytes.size()) {
    Fail(name, "bad PSF2 header size " + std::to_string(header_size) + " (the file has " +
                   std::to_string(bytes.size()) + " bytes)");
  }
  CheckGlyphSize(width, height, name);
  if (glyph_bytes != kGlyphBytes) {
    Fail(name, "glyph size " + std::to_string(glyph_bytes) + " bytes does not match 8 x 14");
  }
  if (glyph_count == 0) Fail(name, "font has no glyphs");

  PsfGlyphs font;
  font.glyph_count = glyph_count;
  font.bitmaps = GlyphBitmaps(bytes, header_size, glyph_count, name);
  if (!(flags & kPsf2FlagHasTable)) return font;

  auto& unicode = font.unicode.emplace();
  std::size_t at = header_size + font.bitmaps.size();
  for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    for (;;) {
      if (at >= bytes.size()) FailTableEnd(glyph, name);
      if (bytes[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (bytes[at] == kPsf2SequenceStart) {
        // Sequences (a base character with combining marks) are not used:
        // skip to the glyph's separator.
        while (at < bytes.size() && bytes[at] != kPsf2Separator) ++at;
        continue;
      }
      const Utf8Step step = DecodeUtf8(bytes.subspan(at));
      if (!step.code_point) {
        Fail(name, "bad UTF-8 in the Unicode table at byte " + std::to_string(at) + " (glyph " +
                       std::to_string(glyph) + ")");
      }
      unicode.emplace(*step.code_point, glyph);
      at += step.length;
    }
  }
  return font;
}

Glyph GlyphAt(const PsfGlyphs& font, std::size_t index) {
  Glyph glyph;
  std::memcpy(glyph.data(), font.bitmaps.data() + index * kGlyphBytes, kGlyphBytes);
  return glyph;
}

// The glyphs in code page 437 order, and which bytes have a glyph of their
// own (the others show '?').
struct MappedGlyphs {
  std::array<Glyph, 256> glyphs{};
  std::bitset<256> own;
};

MappedGlyphs MapToCp437(const PsfGlyphs& font, const std::string& name) {
  MappedGlyphs mapped;
  std::array<Glyph, 256>& glyphs = mapped.glyphs;
  if (!font.unicode) {
    // Code page 437 order; bytes past the last glyph show '?'.
    if (font.glyph_count <= kQuestionMark) {
      Fail(name, "too few glyphs for code page 437 without a Unicode table");
    }
    for (std::size_t b = 0; b < glyphs.size(); ++b) {
      glyphs[b] = GlyphAt(font, b < font.glyph_count ? b : kQuestionMark);
      mapped.own[b] = b < font.glyph_count;
    }
    return mapped;
  }
  const auto& unicode = *font.unicode;
  const auto question = unicode.find(U'?');
  if (question == unicode.end()) Fail(name, "the Unicode table has no glyph for '?'");
  for (std::size_t b = 0; b < glyphs.size(); ++b) {
    const char32_t code_point = kCp437ToUnicode[b];
    const auto found = unicode.find(code_point);
    if (found != unicode.end()) {
      glyphs[b] = GlyphAt(font, found->second);
      mapped.own[b] = true;
    } else if (code_point != 0) {
      glyphs[b] = GlyphAt(font, question->second);
    }  // else NUL: blank
  }
  return mapped;
}

}  // namespace

Font Font::ParsePsf(std::span<const std::uint8_t> bytes, const std::string& name) {
  PsfGlyphs parsed;
  if (StartsWith(bytes, kPsf2Magic)) {
    parsed = ParsePsf2(bytes, name);
  } else if (StartsWith(bytes, kPsf1Magic)) {
    parsed = ParsePsf1(bytes, name);
  } else {
    Fail(name, bytes.empty() ? "empty file" : "not a PSF1 or PSF2 font (bad magic number)");
  }
  const MappedGlyphs mapped = MapToCp437(parsed, name);
  Font font;
  font.glyphs_ = mapped.glyphs;
  font.own_glyphs_ = mapped.own;
  return font;
}

Font Font::FromGlyphs(const std::array<Glyph, 256>& glyphs) {
  Font font;
  font.glyphs_ = glyphs;
  font.own_glyphs_.set();
  return font;
}

}  // namespace velm
