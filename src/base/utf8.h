// UTF-8 decoding and encoding of single code points, shared by the code page
// conversion and the PSF2 font loader's Unicode table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velm {

// One step of decoding: the code point of the sequence at the start of the
// input, or none when that sequence is ill-formed, and how many bytes it took
// (at least 1, never more than the input holds).
struct Utf8Step {
  std::optional<char32_t> code_point;
  std::size_t length = 1;
};

// Decodes the sequence at the start of `bytes`, which must not be empty.
// A lead byte claims as many continuation bytes as it announces; the whole
// claim is one ill-formed sequence when it decodes to an overlong form, a
// surrogate or a value above U+10FFFF. A sequence cut short by the end of the
// input or by a byte that is not a continuation byte is ill-formed and ends
// before that byte. A stray continuation byte, or a byte 0xF8-0xFF, is an
// ill-formed sequence of its own.
[[nodiscard]] Utf8Step DecodeUtf8(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace velm
