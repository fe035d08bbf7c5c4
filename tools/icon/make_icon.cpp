// velm-icon: writes the program's icon, the bell pictogram as the program
// itself draws it, scaled by whole pixels into a square PNG with a
// transparent background (banner/bell_icon.h). Run at build time, once for
// each size the desktop's icon theme asks for: velm-icon OUTPUT.png SIZE
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "banner/bell_icon.h"
#include "record/output_file.h"
#include "record/png_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velm-icon OUTPUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "velm-icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  try {
    velm::ImageBuffer icon = velm::BellIcon(size);
    velm::WriteFileAtomically(
        argv[1], velm::EncodeIconPng({icon.width, icon.height, std::move(icon.pixels)}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velm-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
