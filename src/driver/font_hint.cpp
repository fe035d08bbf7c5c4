#include "driver/font_hint.h"

namespace velm {

std::string FontFailureLine(std::string_view fault, std::string_view path,
                            std::string_view default_path, std::string_view package) {
  std::string line = "velm: " + std::string(fault);
  if (path == default_path) {
    line += "; the console font comes with the package " + std::string(package) +
            " (apt-get install " + std::string(package) + "), or set VELM_FONT to an 8 x 14 PSF font";
  }
  return line;
}

}  // namespace velm
