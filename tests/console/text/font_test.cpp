// The PSF font loader: synthetic PSF1 and PSF2 fonts built in memory (with
// and without a Unicode table, plain and gzip), a table of damaged files,
// and the real console font's code page 437 glyphs.
#include "console/text/font.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "console/text/code_page.h"
#include "support/scratch_folder.h"
#include "support/test_font.h"

namespace velm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A distinct bitmap for every glyph index, so a wrong index shows.
Glyph Pattern(std::size_t index) {
  Glyph glyph{};
  glyph[0] = static_cast<std::uint8_t>(index);
  glyph[1] = static_cast<std::uint8_t>(index >> 8);
  for (std::size_t row = 2; row < glyph.size(); ++row) {
    glyph[row] = static_cast<std::uint8_t>(index * 37 + row * 11 + 5);
  }
  return glyph;
}

// What a synthetic font holds: its glyph count and, optionally, per glyph
// the code points it shows and the sequences (which the loader must skip).
struct FontSpec {
  std::size_t glyphs = 256;
  std::optional<std::vector<std::vector<char32_t>>> table;
  std::vector<std::vector<std::vector<char32_t>>> sequences;  // per glyph, may be short
};

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutGlyphs(Bytes& out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Glyph g = Pattern(i);
    out.insert(out.end(), g.begin(), g.end());
  }
}

// A font without a Unicode table.
FontSpec PlainFont(std::size_t glyphs) {
  FontSpec spec;
  spec.glyphs = glyphs;
  return spec;
}

Bytes EncodePsf1(const FontSpec& spec) {
  const bool has_sequences = !spec.sequences.empty();
  std::uint8_t mode = spec.glyphs == 512 ? 0x01 : 0x00;
  if (spec.table) mode |= has_sequences ? 0x06 : 0x02;
  Bytes out = {0x36, 0x04, mode, kGlyphHeight};
  PutGlyphs(out, spec.glyphs);
  if (!spec.table) return out;
  for (std::size_t g = 0; g < spec.glyphs; ++g) {
    if (g < spec.table->size()) {
      for (char32_t cp : (*spec.table)[g]) Put16(out, cp);
    }
    if (g < spec.sequences.size()) {
      for (const auto& sequence : spec.sequences[g]) {
        Put16(out, 0xFFFE);
        for (char32_t cp : sequence) Put16(out, cp);
      }
    }
    Put16(out, 0xFFFF);
  }
  return out;
}

struct Psf2Header {
  std::uint32_t version = 0;
  std::uint32_t header_size = 32;
  std::uint32_t glyph_bytes = kGlyphHeight;
  std::uint32_t height = kGlyphHeight;
  std::uint32_t width = kGlyphWidth;
};

Bytes EncodePsf2(const FontSpec& spec, const Psf2Header& h = {}) {
  Bytes out = {0x72, 0xB5, 0x4A, 0x86};
  Put32(out, h.version);
  Put32(out, h.header_size);
  Put32(out, spec.table ? 1 : 0);
  Put32(out, static_cast<std::uint32_t>(spec.glyphs));
  Put32(out, h.glyph_bytes);
  Put32(out, h.height);
  Put32(out, h.width);
  out.resize(std::max<std::size_t>(out.size(), h.header_size), 0xAA);
  PutGlyphs(out, spec.glyphs);
  if (!spec.table) return out;
  for (std::size_t g = 0; g < spec.glyphs; ++g) {
    std::string utf8;
    if (g < spec.table->size()) {
      for (char32_t cp : (*spec.table)[g]) AppendUtf8(utf8, cp);
    }
    if (g < spec.sequences.size()) {
      for (const auto& sequence : spec.sequences[g]) {
        utf8.push_back(static_cast<char>(0xFE));
        for (char32_t cp : sequence) AppendUtf8(utf8, cp);
      }
    }
    utf8.push_back(static_cast<char>(0xFF));
    out.insert(out.end(), utf8.begin(), utf8.end());
  }
  return out;
}

Bytes Gzip(const Bytes& plain) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Font ParseBytes(const Bytes& bytes) { return Font::Parse(bytes, "test.psf"); }

// A table in which glyph g shows the code point of byte 255 - g: the glyph
// order is the reverse of code page 437, so only a lookup through the
// Unicode table finds the right glyph. Glyph 200 (byte 55, '7') lists
// nothing, so '7' must fall back to '?'.
FontSpec ReversedFont(std::size_t glyphs) {
  FontSpec spec;
  spec.glyphs = glyphs;
  spec.table.emplace(glyphs);
  for (std::size_t g = 0; g < 256; ++g) {
    if (g != 200) (*spec.table)[g].push_back(kCp437ToUnicode[255 - g]);
  }
  return spec;
}

void ExpectReversedMapping(const Font& font) {
  const std::size_t question_glyph = 255 - '?';
  for (std::size_t b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    if (b == '7') {
      EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(b)), Pattern(question_glyph));
    } else {
      EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(b)), Pattern(255 - b));
    }
  }
}

TEST(FontParse, UnicodeTableMapsEachByteThroughItsCodePointInEveryEncoding) {
  struct Case {
    const char* label;
    Bytes bytes;
  };
  const Case cases[] = {
      {"psf1 256", EncodePsf1(ReversedFont(256))},
      {"psf1 512", EncodePsf1(ReversedFont(512))},
      {"psf2", EncodePsf2(ReversedFont(256))},
      {"psf2 300 glyphs, long header", EncodePsf2(ReversedFont(300), {.header_size = 48})},
      {"psf1 gzip", Gzip(EncodePsf1(ReversedFont(512)))},
      {"psf2 gzip", Gzip(EncodePsf2(ReversedFont(256)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectReversedMapping(ParseBytes(c.bytes));
  }
}

TEST(FontParse, WithoutUnicodeTableGlyphIndexIsTheByte) {
  for (const Bytes& bytes : {EncodePsf1({}), EncodePsf2({}), Gzip(EncodePsf1(PlainFont(512)))}) {
    const Font font = ParseBytes(bytes);
    for (std::size_t b = 0; b < 256; ++b) {
      EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(b)), Pattern(b)) << "byte " << b;
    }
  }
}

TEST(FontParse, ShortPsf2WithoutTableShowsQuestionMarkPastItsLastGlyph) {
  const Font font = ParseBytes(EncodePsf2(PlainFont(128)));
  EXPECT_EQ(font.glyph(127), Pattern(127));
  EXPECT_EQ(font.glyph(128), Pattern('?'));
  EXPECT_EQ(font.glyph(255), Pattern('?'));
}

// Glyph 10 lists a sequence "A" + combining ring and glyph 11 the plain 'A';
// glyph 12 lists 'B' twice over with glyph 13: the first listing wins, and
// a code point inside a sequence is not a listing.
FontSpec SequenceFont() {
  FontSpec spec;
  spec.table.emplace(256);
  spec.sequences.resize(256);
  (*spec.table)['?'] = {U'?'};
  (*spec.table)[11] = {U'A', U'\u0391'};  // Latin A, Greek Alpha
  (*spec.table)[12] = {U'B'};
  (*spec.table)[13] = {U'B', U'\u00C5'};
  spec.sequences[10] = {{U'A', U'\u030A'}, {U'\u00C5', U'\u0301'}};
  spec.sequences[11] = {{U'\u2588', U'\u0301'}};
  return spec;
}

TEST(FontParse, SequencesAreSkippedAndTheFirstListingWins) {
  for (const Bytes& bytes : {EncodePsf1(SequenceFont()), EncodePsf2(SequenceFont())}) {
    const Font font = ParseBytes(bytes);
    EXPECT_EQ(font.glyph('A'), Pattern(11));
    EXPECT_EQ(font.glyph('B'), Pattern(12));
    EXPECT_EQ(font.glyph(0x8F), Pattern(13));   // U+00C5, after a sequence holding it
    EXPECT_EQ(font.glyph(0xDB), Pattern('?'));  // U+2588 only inside a sequence
    EXPECT_EQ(font.glyph(0), Glyph{});          // NUL, not listed: blank
  }
}

TEST(FontParse, Psf2TableReadsMultiByteUtf8) {
  FontSpec spec;
  spec.table.emplace(256);
  (*spec.table)[1] = {U'?'};
  (*spec.table)[2] = {U'\u263A'};                 // 3 bytes
  (*spec.table)[3] = {U'\U0001F600', U'\u00E9'};  // 4 bytes, then 2
  const Font font = ParseBytes(EncodePsf2(spec));
  EXPECT_EQ(font.glyph(0x01), Pattern(2));
  EXPECT_EQ(font.glyph(0x82), Pattern(3));
  EXPECT_EQ(font.glyph('Z'), Pattern(1));
}

TEST(FontParse, HasGlyphTellsAGlyphOfItsOwnFromTheFallback) {
  struct Case {
    const char* label;
    Font font;
    std::vector<std::uint8_t> own;      // bytes with a glyph of their own
    std::vector<std::uint8_t> missing;  // bytes shown as '?' (or NUL as blank)
  };
  const Case cases[] = {
      {"reversed table, '7' unlisted",
       ParseBytes(EncodePsf2(ReversedFont(256))),
       {'?', 'A', 0xDB, 0},
       {'7'}},
      {"sequences", ParseBytes(EncodePsf1(SequenceFont())), {'?', 'A', 'B', 0x8F}, {'C', 0xDB, 0}},
      {"128 glyphs, no table", ParseBytes(EncodePsf2(PlainFont(128))), {0, '?', 127}, {128, 255}},
      {"given directly", Font::FromGlyphs({}), {0, '7', 255}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::uint8_t b : c.own) EXPECT_TRUE(c.font.HasGlyph(b)) << int{b};
    for (const std::uint8_t b : c.missing) EXPECT_FALSE(c.font.HasGlyph(b)) << int{b};
  }
}

// Bytes of `base` with `replacement` written over them from `at`.
Bytes Patched(Bytes base, std::size_t at, const Bytes& replacement) {
  std::copy(replacement.begin(), replacement.end(), base.begin() + static_cast<std::ptrdiff_t>(at));
  return base;
}

Bytes Cut(Bytes base, std::size_t size) {
  base.resize(size);
  return base;
}

Bytes Le32(std::uint32_t v) {
  Bytes out;
  Put32(out, v);
  return out;
}

TEST(FontParse, DamagedFilesGiveFontErrorNamingTheFile) {
  const Bytes psf1 = EncodePsf1(ReversedFont(256));
  const Bytes psf1_bitmaps_end = Bytes(psf1.begin(), psf1.begin() + 4 + 256 * 14);
  const Bytes psf2 = EncodePsf2(ReversedFont(256));
  const Bytes psf2_plain = EncodePsf2({});
  FontSpec no_question = ReversedFont(256);
  (*no_question.table)[255 - '?'].clear();
  const Bytes gz = Gzip(psf1);
  Bytes gz_corrupt = gz;
  for (std::size_t i = 20; i < 40; ++i) gz_corrupt[i] ^= 0x5A;
  const Bytes huge_gz = Gzip(Bytes(5u << 20, 0));

  struct Case {
    const char* label;
    Bytes bytes;
    const char* fault;  // part of the message
  };
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"bad magic", {'H', 'E', 'L', 'L', 'O', 0, 0, 0}, "magic"},
      {"psf1 header cut", {0x36, 0x04, 0x02}, "header"},
      {"psf1 8x16", Patched(psf1, 3, {16}), "8 x 16"},
      {"psf1 unknown mode", Patched(psf1, 2, {0x0A}), "mode"},
      {"psf1 glyphs cut", Cut(psf1, 4 + 100 * 14), "cut short"},
      {"psf1 table missing", psf1_bitmaps_end, "glyph 0"},
      {"psf1 table cut", Cut(psf1, psf1.size() - 2), "glyph 255"},
      {"psf1 table odd byte", Cut(psf1, psf1.size() - 1), "glyph 255"},
      {"psf2 header cut", Cut(psf2, 20), "header"},
      {"psf2 version", Patched(psf2, 4, Le32(1)), "version"},
      {"psf2 header size small", Patched(psf2, 8, Le32(16)), "header size"},
      {"psf2 header size beyond file", Patched(psf2, 8, Le32(0xFFFFFFF0)), "header size"},
      {"psf2 width 9", Patched(psf2, 28, Le32(9)), "9 x 14"},
      {"psf2 height 16", Patched(psf2, 24, Le32(16)), "8 x 16"},
      {"psf2 glyph bytes", Patched(psf2, 20, Le32(28)), "glyph size"},
      {"psf2 no glyphs", Patched(psf2_plain, 16, Le32(0)), "no glyphs"},
      {"psf2 gigantic count", Patched(psf2_plain, 16, Le32(0xFFFFFFFF)), "cut short"},
      {"psf2 glyphs cut", Cut(psf2_plain, 32 + 255 * 14), "cut short"},
      {"psf2 stray continuation", Patched(psf2, 32 + 256 * 14, {0x80}), "UTF-8"},
      {"psf2 overlong", Patched(psf2, 32 + 256 * 14, {0xC0, 0x80}), "UTF-8"},
      {"psf2 table cut", Cut(psf2, psf2.size() - 1), "glyph 255"},
      {"psf2 too few glyphs without table", EncodePsf2(PlainFont(40)), "too few"},
      {"no '?' in table", EncodePsf2(no_question), "'?'"},
      {"gzip cut", Cut(gz, gz.size() / 2), "cut short"},
      {"gzip corrupt", gz_corrupt, "gzip"},
      {"gzip bomb", huge_gz, "4 MiB"},
      {"gzip in gzip", Gzip(gz), "gzip inside gzip"},
      {"gzip of garbage", Gzip({'n', 'o', 'p', 'e'}), "magic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      Font::Parse(c.bytes, "broken.psf");
      ADD_FAILURE() << "no FontError";
    } catch (const FontError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("broken.psf: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
}

class FontFile : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  test::ScratchFolder dir_{"velm-font-test"};
};

TEST_F(FontFile, LoadReadsPlainAndGzipFiles) {
  ExpectReversedMapping(Font::Load(Write("plain.psf", EncodePsf2(ReversedFont(256))).string()));
  ExpectReversedMapping(
      Font::Load(Write("packed.psf.gz", Gzip(EncodePsf1(ReversedFont(512)))).string()));
}

TEST_F(FontFile, LoadOfMissingFileOrFolderNamesThePath) {
  for (const std::filesystem::path& path : {dir_ / "absent.psf", dir_.path()}) {
    try {
      Font::Load(path.string());
      ADD_FAILURE() << "no FontError for " << path;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

// A FIFO (which would block an open or a read for ever), like any file that
// is not a regular one, is refused at once, in one line naming it.
TEST_F(FontFile, WhatIsNotARegularFileIsRefusedAtOnce) {
  const auto fifo = dir_ / "font.fifo";
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    Font::Load(fifo.string());
    ADD_FAILURE() << "no FontError";
  } catch (const FontError& e) {
    EXPECT_EQ(std::string(e.what()), fifo.string() + ": is not a regular file");
  }
}

// The console font the program uses, read straight from the file (PSF1,
// gzip) for comparison with what the loader mapped.
class RealFont : public ::testing::Test {
 protected:
  Glyph RawGlyph(std::size_t index) {
    if (raw_.empty()) {
      gzFile file = gzopen(test::TestFontPath().c_str(), "rb");
      EXPECT_NE(file, nullptr);
      raw_.resize(4 + 512 * 14);
      EXPECT_EQ(gzread(file, raw_.data(), static_cast<unsigned>(raw_.size())),
                static_cast<int>(raw_.size()));
      gzclose(file);
      EXPECT_EQ(raw_[0], 0x36);
      EXPECT_EQ(raw_[3], 14);
    }
    Glyph glyph;
    std::copy_n(raw_.begin() + static_cast<std::ptrdiff_t>(4 + index * 14), 14, glyph.begin());
    return glyph;
  }
  static bool Blank(const Glyph& g) {
    return std::all_of(g.begin(), g.end(), [](std::uint8_t r) { return r == 0; });
  }
  Font font_ = test::TestFont();
  Bytes raw_;
};

TEST_F(RealFont, BlockCharactersHaveTheirShapes) {
  Glyph full;
  full.fill(0xFF);
  Glyph lower{};
  Glyph upper{};
  for (int row = 0; row < kGlyphHeight; ++row) (row < 7 ? upper : lower)[row] = 0xFF;
  EXPECT_EQ(font_.glyph(219), full);
  EXPECT_EQ(font_.glyph(220), lower);
  EXPECT_EQ(font_.glyph(223), upper);
  // Light shade: a sparse dither, every row partly lit.
  for (std::uint8_t row : font_.glyph(176)) {
    EXPECT_NE(row, 0);
    EXPECT_LE(__builtin_popcount(row), 4);
  }
}

TEST_F(RealFont, LettersAndDigitsAreDistinctAndNotTheFallback) {
  const Glyph question = font_.glyph('?');
  std::vector<Glyph> seen;
  for (const char* range : {"AZ", "az", "09"}) {
    for (char c = range[0]; c <= range[1]; ++c) {
      const Glyph& g = font_.glyph(static_cast<std::uint8_t>(c));
      EXPECT_FALSE(Blank(g)) << c;
      EXPECT_NE(g, question) << c;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), g), 0) << c << " repeats an earlier glyph";
      seen.push_back(g);
    }
  }
  EXPECT_NE(font_.glyph('A'), font_.glyph('B'));
}

TEST_F(RealFont, ControlBytesShowTheirDisplayGlyphsFromTheUnicodeTable) {
  // This font does not store its glyphs in code page 437 order: the smiley
  // (U+263A) is its glyph 184 and the house (U+2302) its glyph 484.
  EXPECT_EQ(font_.glyph(0x01), RawGlyph(184));
  EXPECT_EQ(font_.glyph(0x7F), RawGlyph(484));
  EXPECT_NE(font_.glyph(0x01), RawGlyph(0x01));
  // The font lacks the pointers U+25BA and U+25C4 (bytes 0x10, 0x11), and
  // its glyph for the pilcrow U+00B6 (byte 0x14) is empty; every other
  // control byte has a visible glyph of its own.
  const Glyph question = font_.glyph('?');
  EXPECT_EQ(font_.glyph(0x10), question);
  EXPECT_EQ(font_.glyph(0x11), question);
  EXPECT_TRUE(Blank(font_.glyph(0x14)));
  for (int b = 1; b < 0x20; ++b) {
    if (b == 0x10 || b == 0x11 || b == 0x14) continue;
    EXPECT_FALSE(Blank(font_.glyph(static_cast<std::uint8_t>(b)))) << b;
    EXPECT_NE(font_.glyph(static_cast<std::uint8_t>(b)), question) << b;
  }
}

TEST_F(RealFont, BlanksAndMissingCharacters) {
  EXPECT_TRUE(Blank(font_.glyph(0x00)));
  EXPECT_TRUE(Blank(font_.glyph(' ')));
  EXPECT_TRUE(Blank(font_.glyph(0xFF)));  // no-break space
  // The peseta sign (U+20A7) is not in this font.
  EXPECT_EQ(font_.glyph(0x9E), font_.glyph('?'));
  EXPECT_FALSE(Blank(font_.glyph('?')));
}

TEST(TestFont, IsTheGoldensFontAndAnyOtherIsNamedPlainly) {
  EXPECT_EQ(test::GoldenFontProblem(test::TestFontPath()), "");
  const std::string other = "/usr/share/consolefonts/Lat15-VGA14.psf.gz";
  const std::string problem = test::GoldenFontProblem(other);
  EXPECT_TRUE(problem.starts_with(
      "the test font " + other +
      " is not the one the golden images were made with: "
      "that is console-setup's Uni2-VGA14.psf.gz from console-setup-linux 1.221"))
      << problem;
  EXPECT_EQ(test::GoldenFontProblem("/nonexistent/font.psf.gz"),
            "cannot read the test font /nonexistent/font.psf.gz; the golden images were made with "
            "console-setup's Uni2-VGA14.psf.gz from console-setup-linux 1.221");
}

}  // namespace
}  // namespace velm
