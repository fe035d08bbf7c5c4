// velm-web-icon: writes the page's icon, the same bell as velm-icon draws for
// the desktop, as a Netpbm PAM file (RGB_ALPHA, transparent background). The
// page's build runs it under Node, once for each of the desktop's icon sizes,
// and pamtopng turns each file into the PNG the page serves:
//   velm-web-icon OUTPUT.pam SIZE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "banner/bell_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velm-web-icon OUTPUT.pam SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "velm-web-icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  try {
    const velm::RgbaImage icon = velm::ToRgba(velm::BellIcon(size));
    std::string bytes = "P7\nWIDTH " + std::to_string(icon.width) + "\nHEIGHT " +
                        std::to_string(icon.height) +
                        "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // Each pixel is 0xAARRGGBB; PAM keeps the samples in R, G, B, A order.
    for (const std::uint32_t pixel : icon.pixels) {
      for (const int shift : {16, 8, 0, 24}) {
        bytes.push_back(static_cast<char>((pixel >> shift) & 0xFF));
      }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "velm-web-icon: cannot write %s\n", argv[1]);
      return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
      std::fprintf(stderr, "velm-web-icon: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm-web-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
