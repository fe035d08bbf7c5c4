// Code page 437: the screen's character set, and the conversion of UTF-8
// text (the command line today) into it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velm {

// Unicode code point of each code page 437 byte, with the display glyphs for
// 0x01-0x1F and 0x7F (smiley, card suits, arrows, house).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// Decodes UTF-8 and maps each code point to its code page 437 byte. Bytes
// below 0x80 pass unchanged (control characters included); a code point that
// code page 437 lacks, or an invalid or truncated sequence, becomes '?'.
[[nodiscard]] std::string Utf8ToCp437(std::string_view utf8);

// The reverse, for messages and logs: each byte as UTF-8, control bytes as
// their display glyphs.
[[nodiscard]] std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace velm
