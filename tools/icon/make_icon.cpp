// velm-icon: writes the program's icon, the bell pictogram as the program
// itself draws it, scaled to a square PNG with a transparent background.
// Run at build time: velm-icon OUTPUT.png [SIZE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "banner/pictograms.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/virtual/output_file.h"
#include "console/virtual/png_image.h"
#include "console/virtual/virtual_platform.h"

namespace {

// The rows of the bell capture that hold the bell.
constexpr int kFirstRow = 2;
constexpr int kLastRow = 30;

velm::IndexedImage ScaledBell(const velm::ImageBuffer& bell, int size) {
  const int rows = kLastRow - kFirstRow + 1;
  // Screen pixels are 256/187 times as tall as they are wide.
  const double pixel_height = 256.0 / 187.0;
  const double scale =
      std::min(static_cast<double>(size) / bell.width, size / (rows * pixel_height));
  const double out_w = bell.width * scale;
  const double out_h = rows * pixel_height * scale;
  const double left = (size - out_w) / 2;
  const double top = (size - out_h) / 2;
  velm::IndexedImage icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double sx = (x + 0.5 - left) / scale;
      const double sy = (y + 0.5 - top) / (scale * pixel_height);
      if (sx < 0 || sy < 0 || sx >= bell.width || sy >= rows) continue;
      icon.pixels[static_cast<std::size_t>(y) * size + x] =
          bell.at(static_cast<int>(sx), kFirstRow + static_cast<int>(sy));
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: velm-icon OUTPUT.png [SIZE]\n");
    return 2;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 128;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "velm-icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  try {
    velm::VirtualPlatform platform({});
    const velm::Font font = velm::Font::FromGlyphs({});
    velm::Console console(platform, font, "");
    console.screen().SetScreenMode(9);
    velm::Pictograms pictograms(console);
    pictograms.BuildPictograms();
    velm::WriteFileAtomically(argv[1], velm::EncodeIconPng(ScaledBell(pictograms.BellImage(), size)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
