// UTF-8 decoding and encoding of single code points.
#include "base/utf8.h"

namespace velm {

namespace {

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Step DecodeUtf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1};

  std::size_t continuation = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead >= 0xC0 && lead <= 0xDF) {
    continuation = 1;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    continuation = 3;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return {std::nullopt, 1};  // a stray continuation byte or 0xF8-0xFF
  }

  std::size_t length = 1;
  while (length <= continuation) {
    if (length >= bytes.size() || !IsContinuation(bytes[length])) {
      return {std::nullopt, length};  // cut short
    }
    value = (value << 6) | (bytes[length] & 0x3F);
    ++length;
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < smallest || surrogate || value > 0x10FFFF) return {std::nullopt, length};
  return {value, length};
}

void AppendUtf8(std::string& out, char32_t code_point) {
  const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

}  // namespace velm
