// Indexed PNG images of the screen: pixel value = colour number.
//
// The encoder writes an 8-bit palette PNG whose 16 palette entries are the
// screen's colours (kPalette), so a viewer shows the screen as it looked and
// a decoder gets the colour numbers back exactly. Output is deterministic:
// the same pixels always give the same bytes (no time or text chunks).
// The decoder reads any palette PNG (1, 2, 4 or 8 bits) back to one byte per
// pixel and refuses other colour types and damaged files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "console/screen/framebuffer.h"
#include "record/byte_sink.h"

namespace velm {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle of colour numbers, row-major, width * height bytes.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const IndexedImage&, const IndexedImage&) = default;
};

// A decoded palette PNG: its indices and its palette as 0xRRGGBB.
struct DecodedPng {
  IndexedImage image;
  std::vector<std::uint32_t> palette;
};

// Encodes `pixels` (width * height colour numbers 0-15, row-major) into the
// sink. Throws PngError for a bad size or a pixel above 15; an exception
// from the sink passes through.
void EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      const ByteSink& sink);
void EncodeIndexedPng(const Framebuffer& frame, const ByteSink& sink);
[[nodiscard]] std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image);

// The same with colour 0 fully transparent (for icons).
[[nodiscard]] std::vector<std::uint8_t> EncodeIconPng(const IndexedImage& image);

// Writes the PNG file (see output_file.h). Throws PngError or
// FileWriteError.
void WriteIndexedPng(const std::filesystem::path& path, const IndexedImage& image);
void WriteIndexedPng(const std::filesystem::path& path, const Framebuffer& frame);

// Decodes a palette PNG. Throws PngError for a file that is not a palette
// PNG, is damaged or cut short, has a pixel beyond its palette, or is larger
// than 16384 pixels on a side or than its
// bytes could hold.
[[nodiscard]] DecodedPng DecodeIndexedPng(std::span<const std::uint8_t> bytes);
// Reads and decodes a file; the error message names it.
[[nodiscard]] DecodedPng ReadIndexedPng(const std::filesystem::path& path);

// The whole screen as an image.
[[nodiscard]] IndexedImage ImageOf(const Framebuffer& frame);

}  // namespace velm
