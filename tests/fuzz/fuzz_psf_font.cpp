// Fuzz harness for the PSF font loader (Font::Parse): malformed, truncated
// or hostile bytes give a FontError that names the font, never a crash, an
// out-of-bounds read or a runaway allocation.
//
// Input: the bytes of a font file, plain or gzip-compressed.
//
// Also checked, for input that is not gzip already: the same bytes
// gzip-compressed parse to the same glyphs, or fail likewise, since the
// loader inflates a gzip file and then reads it as it would a plain one.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/text/font.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kName = "fuzz.psf";
// Inputs above this are only parsed, not also compressed.
constexpr std::size_t kMaxCompared = 1u << 20;

std::optional<velm::Font> ParseOrNothing(std::span<const std::uint8_t> bytes) {
  try {
    return velm::Font::Parse(bytes, std::string(kName));
  } catch (const velm::FontError& e) {
    const std::string_view message = e.what();
    FUZZ_CHECK(message.starts_with(std::string(kName) + ": ") && message.size() > kName.size() + 2,
               "a FontError names the font and says what is wrong");
    return std::nullopt;
  }
}

std::vector<std::uint8_t> Gzip(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  const int started =
      deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  FUZZ_CHECK(started == Z_OK, "zlib starts");
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, deflateEnd);
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());  // zlib does not write to its input
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  FUZZ_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib compresses within its bound");
  out.resize(stream.total_out);
  return out;
}

bool SameGlyphs(const velm::Font& a, const velm::Font& b) {
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (a.glyph(byte) != b.glyph(byte)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<velm::Font> plain = ParseOrNothing(bytes);

  const bool is_gzip = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  if (is_gzip || size > kMaxCompared) return 0;
  const std::optional<velm::Font> inflated = ParseOrNothing(Gzip(bytes));
  FUZZ_CHECK(plain.has_value() == inflated.has_value(),
             "a font parses plain exactly when it parses gzip-compressed");
  if (!plain) return 0;
  FUZZ_CHECK(SameGlyphs(*plain, *inflated), "plain and gzip-compressed give the same glyphs");
  return 0;
}
