// Loading the test font once, after checking that it is the goldens' font.
#include "support/test_font.h"

#include <zlib.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velm::test {

namespace {

// The CRC-32 of the file's PSF bytes (gunzipped when the file is gzip), or
// nullopt when it cannot be read.
std::optional<std::uint32_t> PsfCrc32(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<unsigned char> buffer(1 << 14);
  int read = 0;
  while ((read = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    crc = crc32(crc, buffer.data(), static_cast<uInt>(read));
  }
  gzclose(file);
  if (read < 0) return std::nullopt;
  return static_cast<std::uint32_t>(crc);
}

Font LoadChecked() {
  const std::string path = TestFontPath();
  if (const std::string problem = GoldenFontProblem(path); !problem.empty()) {
    throw std::runtime_error(problem);
  }
  return Font::Load(path);
}

}  // namespace

std::string TestFontPath() { return DefaultFontPath(); }

std::string GoldenFontProblem(const std::string& path) {
  const std::string wanted = std::string("the golden images were made with ") + kGoldenFontName;
  const std::optional<std::uint32_t> crc = PsfCrc32(path);
  if (!crc) return "cannot read the test font " + path + "; " + wanted;
  if (*crc == kGoldenFontCrc32) return "";
  char line[320];
  std::snprintf(line, sizeof line,
                "the test font %s is not the one the golden images were made with: that is %s "
                "(CRC-32 %08X of its PSF bytes), this one has %08X",
                path.c_str(), kGoldenFontName, kGoldenFontCrc32, *crc);
  return line;
}

const Font& TestFont() {
  static const Font font = LoadChecked();
  return font;
}

}  // namespace velm::test
