// The indexed PNG codec: round trips in memory, the file's layout and
// palette, determinism, the sink, and the damaged or foreign files the
// decoder must refuse.
#include "record/png_image.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/screen/palette.h"

namespace velm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every colour, in a pattern that differs along both axes.
IndexedImage TestImage(int width, int height) {
  IndexedImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.pixels.push_back(static_cast<std::uint8_t>((x + 3 * y) % 16));
  }
  return image;
}

std::uint32_t Be32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct Chunk {
  std::string type;
  Bytes data;
};

std::vector<Chunk> Chunks(const Bytes& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Be32(png, at);
    chunks.push_back({std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                  png.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                      Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// A PNG file from chunks, with correct lengths and CRCs.
Bytes Assemble(const std::vector<Chunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    PutBe32(out, static_cast<std::uint32_t>(chunk.data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    PutBe32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + type_at, static_cast<uInt>(4 + chunk.data.size()))));
  }
  return out;
}

// The PNG with one chunk's data replaced (CRC kept valid).
Bytes WithChunk(const Bytes& png, const std::string& type, const Bytes& data) {
  std::vector<Chunk> chunks = Chunks(png);
  for (Chunk& chunk : chunks) {
    if (chunk.type == type) chunk.data = data;
  }
  return Assemble(chunks);
}

// A PNG written by libpng's own simplified API: `format` RGB, or a colour
// map (which libpng packs to fewer bits for a small palette).
Bytes SimplifiedPng(std::uint32_t format, int width, int height, const Bytes& pixels,
                    const Bytes& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0,
                                              colormap.empty() ? nullptr : colormap.data()));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  out.resize(size);
  return out;
}

TEST(PngImage, RoundTripKeepsEveryColourNumber) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {640, 350}, {3, 200}}) {
    const IndexedImage image = TestImage(w, h);
    const DecodedPng decoded = DecodeIndexedPng(EncodeIndexedPng(image));
    EXPECT_EQ(decoded.image, image) << w << " x " << h;
  }
}

TEST(PngImage, FileIsAnEightBitPaletteImageWithTheScreenColours) {
  const Bytes png = EncodeIndexedPng(TestImage(33, 2));
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_GE(chunks.size(), 4u);
  ASSERT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(Be32(chunks[0].data, 0), 33u);
  EXPECT_EQ(Be32(chunks[0].data, 4), 2u);
  EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 3);  // colour type: palette
  // Only the image itself: no time, text or other chunk that could vary.
  EXPECT_EQ(chunks[1].type, "PLTE");
  for (std::size_t i = 2; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
  EXPECT_EQ(chunks.back().type, "IEND");

  ASSERT_EQ(chunks[1].data.size(), 3 * kPalette.size());
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    const Bytes& p = chunks[1].data;
    EXPECT_EQ(static_cast<std::uint32_t>(p[3 * i] << 16 | p[3 * i + 1] << 8 | p[3 * i + 2]),
              kPalette[i])
        << i;
  }
  EXPECT_EQ(DecodeIndexedPng(png).palette,
            std::vector<std::uint32_t>(kPalette.begin(), kPalette.end()));
  // Light red is 0xFF5555 in a viewer.
  EXPECT_EQ(kPalette[12], 0xFF5555u);
}

TEST(PngImage, SameImageGivesSameBytesAndAnySinkGetsThemAll) {
  Framebuffer frame;
  for (int x = 0; x < kScreenWidth; ++x)
    frame.set(x, x % kScreenHeight, static_cast<std::uint8_t>(x % 16));
  Bytes first;
  EncodeIndexedPng(frame, AppendTo(first));
  std::vector<Bytes> pieces;
  EncodeIndexedPng(frame, [&pieces](std::span<const std::uint8_t> bytes) {
    pieces.emplace_back(bytes.begin(), bytes.end());
  });
  Bytes joined;
  for (const Bytes& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
  EXPECT_EQ(joined, first);
  EXPECT_EQ(EncodeIndexedPng(ImageOf(frame)), first);
  EXPECT_EQ(DecodeIndexedPng(first).image, ImageOf(frame));
}

TEST(PngImage, SinkFailurePassesThrough) {
  struct Full {};
  int calls = 0;
  EXPECT_THROW(EncodeIndexedPng(64, 64, TestImage(64, 64).pixels,
                                [&calls](std::span<const std::uint8_t>) {
                                  if (++calls == 2) throw Full{};
                                }),
               Full);
  EXPECT_EQ(calls, 2);
}

TEST(PngImage, EncoderRefusesBadSizesAndColours) {
  const Bytes four(4, 0);
  EXPECT_THROW(EncodeIndexedPng(2, 3, four, [](auto) {}), PngError);
  EXPECT_THROW(EncodeIndexedPng(0, 4, four, [](auto) {}), PngError);
  EXPECT_THROW(EncodeIndexedPng(-2, -2, four, [](auto) {}), PngError);
  IndexedImage image = TestImage(5, 5);
  image.pixels[13] = 16;
  try {
    (void)EncodeIndexedPng(image);
    ADD_FAILURE() << "colour 16 accepted";
  } catch (const PngError& e) {
    EXPECT_NE(std::string(e.what()).find("(3, 2)"), std::string::npos) << e.what();
  }
}

TEST(PngImage, DecoderReadsPackedPalettesFromOtherWriters) {
  // Four colours: libpng writes 2 bits per pixel.
  const Bytes colormap = {0, 0, 0, 0xAA, 0, 0, 0, 0xAA, 0, 0xFF, 0xFF, 0xFF};
  const Bytes pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 3};
  const Bytes png = SimplifiedPng(PNG_FORMAT_RGB_COLORMAP, 4, 3, pixels, colormap);
  ASSERT_LT(Chunks(png)[0].data[8], 8) << "expected a packed palette";
  const DecodedPng decoded = DecodeIndexedPng(png);
  EXPECT_EQ(decoded.image, (IndexedImage{4, 3, pixels}));
  EXPECT_EQ(decoded.palette, (std::vector<std::uint32_t>{0, 0xAA0000, 0x00AA00, 0xFFFFFF}));
}

TEST(PngImage, DecoderRefusesForeignAndDamagedFiles) {
  const Bytes good = EncodeIndexedPng(TestImage(40, 30));
  const std::vector<Chunk> chunks = Chunks(good);
  Bytes ihdr_crc = good;
  ihdr_crc[8 + 8 + 13] ^= 0x01;  // a CRC byte of IHDR
  Bytes idat_byte = good;
  idat_byte[good.size() - 20] ^= 0x40;  // inside the compressed image
  Bytes huge = chunks[0].data;
  huge[0] = 0x7F;  // a width near 2^31
  Bytes big_but_small_file = chunks[0].data;
  big_but_small_file[0] = 0;
  big_but_small_file[1] = 0;
  big_but_small_file[2] = 0x3E;  // 16000 x 16000 in a file of under a kilobyte
  big_but_small_file[3] = 0x80;
  big_but_small_file[4] = 0;
  big_but_small_file[5] = 0;
  big_but_small_file[6] = 0x3E;
  big_but_small_file[7] = 0x80;
  const Bytes rgb = SimplifiedPng(PNG_FORMAT_RGB, 2, 2, Bytes(12, 0x80));
  const Bytes grey = SimplifiedPng(PNG_FORMAT_GRAY, 2, 2, Bytes(4, 0x80));

  struct Case {
    const char* label;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"signature only", Bytes(good.begin(), good.begin() + 8)},
      {"cut in IHDR", Bytes(good.begin(), good.begin() + 20)},
      {"cut in IDAT", Bytes(good.begin(), good.end() - 30)},
      {"no IEND", Bytes(good.begin(), good.end() - 12)},
      {"IHDR CRC", ihdr_crc},
      {"IDAT damaged", idat_byte},
      {"palette of 4 for 16 colours", WithChunk(good, "PLTE", Bytes(12, 0))},
      {"enormous width", WithChunk(good, "IHDR", huge)},
      {"large image in a small file", WithChunk(good, "IHDR", big_but_small_file)},
      {"RGB", rgb},
      {"grey", grey},
  };
  for (const Case& c : cases) {
    EXPECT_THROW((void)DecodeIndexedPng(c.bytes), PngError) << c.label;
  }
}

}  // namespace
}  // namespace velm
