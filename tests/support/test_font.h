// The console font the tests print with: the one the golden images were
// made with, console-setup's Uni2-VGA14 (package console-setup-linux
// 1.221), at the configured default path. It is known by the CRC-32 of
// its PSF bytes (after gunzip, so a recompressed file still counts), so
// that a package update that changes a glyph is named as the cause, rather
// than every golden image failing on its own.
#pragma once

#include <cstdint>
#include <string>

#include "console/text/font.h"

namespace velm::test {

inline constexpr std::uint32_t kGoldenFontCrc32 = 0xFB0B5B2D;
inline constexpr const char* kGoldenFontName =
    "console-setup's Uni2-VGA14.psf.gz from console-setup-linux 1.221";

// Where the test font is read from (DefaultFontPath()).
[[nodiscard]] std::string TestFontPath();

// "" when the font file at `path` is the one the goldens were made with,
// else one line that says which font that is and why this one is not.
[[nodiscard]] std::string GoldenFontProblem(const std::string& path);

// The test font, loaded once. Throws std::runtime_error with one plain
// line when the file is missing or is not the font the goldens were made
// with.
[[nodiscard]] const Font& TestFont();

}  // namespace velm::test
