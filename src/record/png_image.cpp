// Indexed PNG encoding and decoding with libpng.
//
// libpng reports errors by longjmp to the last setjmp of the failing call,
// so each function that calls libpng directly sets its own jump point and
// keeps only trivially destructible objects in its frame; the C++ objects
// (buffers, the sink's exception) live in the callers and in a context that
// the callbacks reach through libpng's user pointers.
#include "record/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "console/screen/palette.h"
#include "record/output_file.h"

namespace velm {

namespace {

// Larger images are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 16384;
// Deflate packs at most about 1032 bytes into one; an image claiming more
// pixels than its file could hold is refused before its memory is taken.
constexpr std::size_t kMaxDeflateRatio = 1032;

struct PngContext {
  const ByteSink* sink = nullptr;       // writing
  std::span<const std::uint8_t> input;  // reading
  std::size_t read_at = 0;
  std::exception_ptr sink_error;  // what the sink threw, rethrown later
  char message[256] = "";         // libpng's error text
};

PngContext& ContextOf(png_structp png) { return *static_cast<PngContext*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
  std::snprintf(ContextOf(png).message, sizeof ContextOf(png).message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
  PngContext& context = ContextOf(png);
  bool failed = false;
  try {
    (*context.sink)(std::span<const std::uint8_t>(data, size));
  } catch (...) {
    context.sink_error = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "the output refused the bytes");
}

void OnFlush(png_structp) {}

void OnRead(png_structp png, png_bytep out, png_size_t size) {
  PngContext& context = ContextOf(png);
  if (context.input.size() - context.read_at < size) png_error(png, "file cut short");
  std::memcpy(out, context.input.data() + context.read_at, size);
  context.read_at += size;
}

// Owns a libpng write or read structure and its info structure.
class WriteStructs {
 public:
  explicit WriteStructs(PngContext& context)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {
    if (!info_) {
      if (png_) png_destroy_write_struct(&png_, nullptr);
      throw PngError("cannot start the PNG encoder (out of memory)");
    }
  }
  ~WriteStructs() { png_destroy_write_struct(&png_, &info_); }
  WriteStructs(const WriteStructs&) = delete;
  WriteStructs& operator=(const WriteStructs&) = delete;
  [[nodiscard]] png_structp png() const { return png_; }
  [[nodiscard]] png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

class ReadStructs {
 public:
  explicit ReadStructs(PngContext& context)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {
    if (!info_) {
      if (png_) png_destroy_read_struct(&png_, nullptr, nullptr);
      throw PngError("cannot start the PNG decoder (out of memory)");
    }
  }
  ~ReadStructs() { png_destroy_read_struct(&png_, &info_, nullptr); }
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  [[nodiscard]] png_structp png() const { return png_; }
  [[nodiscard]] png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

struct ScreenPalette {
  png_color entries[kPalette.size()];
};

constexpr ScreenPalette kPngPalette = [] {
  ScreenPalette palette{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    palette.entries[i] = {static_cast<png_byte>(kPalette[i] >> 16),
                          static_cast<png_byte>(kPalette[i] >> 8),
                          static_cast<png_byte>(kPalette[i])};
  }
  return palette;
}();

// Runs the encoder; false when libpng failed (message in the context).
bool WriteImage(png_structp png, png_infop info, int width, int height, const std::uint8_t* pixels,
                bool transparent_zero) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, kPngPalette.entries, static_cast<int>(kPalette.size()));
  if (transparent_zero) {
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
  }
  // Filters do not help palette images. zlib level 6, fixed here so the
  // bytes do not follow libpng's default: about 5 ms and 14 KB for a busy
  // screen, where level 9 takes ten times as long for 25% less.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, info);
  return true;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int palette_size = 0;
  png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
};

// Reads up to the image data and sets the transforms that give one byte per
// pixel; false when libpng failed or the image is not a palette image.
bool ReadHeader(png_structp png, png_infop info, PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_error(png, "not a palette image");
  }
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != header.width) png_error(png, "unexpected row layout");
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &header.palette_size) != PNG_INFO_PLTE) {
    png_error(png, "no palette");
  }
  std::memcpy(header.palette, palette,
              sizeof(png_color) * static_cast<std::size_t>(header.palette_size));
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

void CheckSize(int width, int height, std::size_t pixel_count) {
  if (width <= 0 || height <= 0) {
    throw PngError("cannot encode an image of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels");
  }
  const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (pixel_count != expected) {
    throw PngError("image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels given " + std::to_string(pixel_count) + " pixel values");
  }
}

}  // namespace

namespace {
void Encode(int width, int height, std::span<const std::uint8_t> pixels, const ByteSink& sink,
            bool transparent_zero) {
  CheckSize(width, height, pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] >= kPalette.size()) {
      throw PngError("pixel (" + std::to_string(i % static_cast<std::size_t>(width)) + ", " +
                     std::to_string(i / static_cast<std::size_t>(width)) + ") has colour " +
                     std::to_string(pixels[i]) + ", above 15");
    }
  }
  PngContext context;
  context.sink = &sink;
  const WriteStructs structs(context);
  png_set_write_fn(structs.png(), &context, OnWrite, OnFlush);
  if (!WriteImage(structs.png(), structs.info(), width, height, pixels.data(), transparent_zero)) {
    if (context.sink_error) std::rethrow_exception(context.sink_error);
    throw PngError(std::string("PNG encoding failed: ") + context.message);
  }
}
}  // namespace

void EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      const ByteSink& sink) {
  Encode(width, height, pixels, sink, false);
}

std::vector<std::uint8_t> EncodeIconPng(const IndexedImage& image) {
  std::vector<std::uint8_t> bytes;
  Encode(image.width, image.height, image.pixels, AppendTo(bytes), true);
  return bytes;
}

void EncodeIndexedPng(const Framebuffer& frame, const ByteSink& sink) {
  EncodeIndexedPng(kScreenWidth, kScreenHeight,
                   std::span<const std::uint8_t>(
                       frame.data(), static_cast<std::size_t>(kScreenWidth) * kScreenHeight),
                   sink);
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image) {
  std::vector<std::uint8_t> bytes;
  EncodeIndexedPng(image.width, image.height, image.pixels, AppendTo(bytes));
  return bytes;
}

void WriteIndexedPng(const std::filesystem::path& path, const IndexedImage& image) {
  WriteFileAtomically(path, EncodeIndexedPng(image));
}

void WriteIndexedPng(const std::filesystem::path& path, const Framebuffer& frame) {
  std::vector<std::uint8_t> bytes;
  EncodeIndexedPng(frame, AppendTo(bytes));
  WriteFileAtomically(path, bytes);
}

DecodedPng DecodeIndexedPng(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw PngError("not a PNG file");
  PngContext context;
  context.input = bytes;
  const ReadStructs structs(context);
  png_set_read_fn(structs.png(), &context, OnRead);
  png_set_user_limits(structs.png(), kMaxSide, kMaxSide);
  png_set_benign_errors(structs.png(), 0);  // damage is an error, not a warning

  PngHeader header;
  if (!ReadHeader(structs.png(), structs.info(), header)) {
    throw PngError(std::string("bad PNG: ") + context.message);
  }
  const std::size_t pixel_count = static_cast<std::size_t>(header.width) * header.height;
  if (pixel_count / kMaxDeflateRatio > bytes.size()) {
    throw PngError("bad PNG: " + std::to_string(header.width) + " x " +
                   std::to_string(header.height) + " pixels cannot come from " +
                   std::to_string(bytes.size()) + " bytes");
  }
  DecodedPng decoded;
  decoded.image.width = static_cast<int>(header.width);
  decoded.image.height = static_cast<int>(header.height);
  decoded.image.pixels.resize(pixel_count);
  std::vector<png_bytep> rows(header.height);
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = decoded.image.pixels.data() + y * header.width;
  if (!ReadRows(structs.png(), structs.info(), rows.data())) {
    throw PngError(std::string("bad PNG: ") + context.message);
  }

  for (std::size_t i = 0; i < decoded.image.pixels.size(); ++i) {
    if (decoded.image.pixels[i] >= header.palette_size) {
      throw PngError("bad PNG: pixel (" + std::to_string(i % header.width) + ", " +
                     std::to_string(i / header.width) + ") is beyond the palette of " +
                     std::to_string(header.palette_size) + " colours");
    }
  }
  for (int i = 0; i < header.palette_size; ++i) {
    const png_color& c = header.palette[i];
    decoded.palette.push_back(static_cast<std::uint32_t>(c.red) << 16 |
                              static_cast<std::uint32_t>(c.green) << 8 | c.blue);
  }
  return decoded;
}

DecodedPng ReadIndexedPng(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw PngError("cannot open " + path.string());
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  if (file.bad()) throw PngError("cannot read " + path.string());
  try {
    return DecodeIndexedPng(bytes);
  } catch (const PngError& e) {
    throw PngError(path.string() + ": " + e.what());
  }
}

IndexedImage ImageOf(const Framebuffer& frame) {
  IndexedImage image{kScreenWidth, kScreenHeight, {}};
  image.pixels.assign(frame.data(),
                      frame.data() + static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  return image;
}

}  // namespace velm
