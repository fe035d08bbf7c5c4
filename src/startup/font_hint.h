// What velm says about its console font: the line when it cannot load the
// font (the default font comes with a Debian package that a machine may
// lack; the line then names the package, so that the fix is one command
// away), and the line when the font lacks glyphs that the program shows
// (they show as "?"; the program goes on).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text/font.h"

namespace velm {

// `fault` is the loader's message (the file and what is wrong with it);
// `path` the font that was tried, `default_path` the built-in one and
// `package` the Debian package that holds it.
[[nodiscard]] std::string FontFailureLine(std::string_view fault, std::string_view path,
                                          std::string_view default_path, std::string_view package);

// The characters the program itself shows, each once (code page 437): the
// banner's texts and logo, the marks of QUIT and QUIET, the face's
// numerals, the readouts' digits, colons and am/pm, and the alarm line's
// label. The alarm text, which the user gives, is not among them.
[[nodiscard]] std::string ShownCharacters();

// "PATH: no glyph for N of the characters the program shows (they show as
// "?")" when `font`, loaded from `path`, lacks any of ShownCharacters().
[[nodiscard]] std::optional<std::string> MissingGlyphsLine(const Font& font, std::string_view path);

}  // namespace velm
