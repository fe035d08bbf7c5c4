// Golden-image comparison of decoded indexed PNGs, with the golden written
// when missing and an ACTUAL file written on mismatch.
#include "support/image_compare.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "console/screen/palette.h"

namespace velm {

namespace {

std::string Describe(const IndexedImage& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

// Writes `image` to `path`, creating its folder; returns a note for the
// failure message.
std::string WriteImage(const std::filesystem::path& path, const IndexedImage& image) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  try {
    WriteIndexedPng(path, image);
    return path.string();
  } catch (const std::exception& e) {
    return "(could not write " + path.string() + ": " + e.what() + ")";
  }
}

}  // namespace

::testing::AssertionResult MatchesGolden(std::string_view name, const IndexedImage& image,
                                         const GoldenFolders& folders) {
  const std::filesystem::path golden_path = folders.goldens / (std::string(name) + ".png");
  const std::filesystem::path actual_path = folders.actual / (std::string(name) + "-ACTUAL.png");

  if (!std::filesystem::exists(golden_path)) {
    return ::testing::AssertionFailure()
           << "golden " << golden_path.string() << " was missing; wrote it from this run as "
           << WriteImage(golden_path, image) << ". Look at it, and run again if it is right.";
  }

  DecodedPng golden;
  try {
    golden = ReadIndexedPng(golden_path);
  } catch (const PngError& e) {
    return ::testing::AssertionFailure() << "cannot read golden: " << e.what();
  }
  for (std::size_t i = 0; i < golden.palette.size() && i < kPalette.size(); ++i) {
    if (golden.palette[i] != kPalette[i]) {
      return ::testing::AssertionFailure()
             << "golden " << golden_path.string() << " has palette entry " << i << " = 0x"
             << std::hex << golden.palette[i] << ", not the screen's 0x" << kPalette[i]
             << "; was it re-saved by an editor?";
    }
  }

  if (golden.image.width != image.width || golden.image.height != image.height) {
    return ::testing::AssertionFailure()
           << name << ": image is " << Describe(image) << " pixels, golden is "
           << Describe(golden.image) << "; wrote " << WriteImage(actual_path, image);
  }

  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] != golden.image.pixels[i]) {
      if (differing == 0) first = i;
      ++differing;
    }
  }
  if (differing == 0) {
    std::error_code ignored;
    std::filesystem::remove(actual_path, ignored);  // a stale ACTUAL would mislead
    return ::testing::AssertionSuccess();
  }
  const std::size_t width = static_cast<std::size_t>(image.width);
  return ::testing::AssertionFailure()
         << name << ": " << differing << " of " << image.pixels.size()
         << " pixels differ from the golden; first at x " << first % width << ", y "
         << first / width << " (colour " << int{image.pixels[first]} << ", golden "
         << int{golden.image.pixels[first]} << "); wrote " << WriteImage(actual_path, image);
}

void ExpectMatchesGolden(std::string_view name, const IndexedImage& image,
                         std::source_location where) {
  const ::testing::AssertionResult result = MatchesGolden(name, image);
  if (!result)
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
}

void ExpectMatchesGolden(std::string_view name, int width, int height,
                         std::span<const std::uint8_t> pixels, std::source_location where) {
  const std::size_t expected =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                              : 0;
  if (expected == 0 || pixels.size() != expected) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << name << ": " << pixels.size() << " pixels given for an image of " << width << " x "
        << height;
    return;
  }
  ExpectMatchesGolden(name, IndexedImage{width, height, {pixels.begin(), pixels.end()}}, where);
}

void ExpectMatchesGolden(std::string_view name, const Framebuffer& frame,
                         std::source_location where) {
  ExpectMatchesGolden(name, ImageOf(frame), where);
}

IndexedImage Crop(const Framebuffer& frame, Rect region) {
  if (region.empty() || !kScreenRect.contains({region.x1, region.y1}) ||
      !kScreenRect.contains({region.x2, region.y2})) {
    throw std::out_of_range("crop region (" + std::to_string(region.x1) + ", " +
                            std::to_string(region.y1) + ")-(" + std::to_string(region.x2) + ", " +
                            std::to_string(region.y2) + ") is not a rectangle on the screen");
  }
  IndexedImage image{region.width(), region.height(), {}};
  image.pixels.reserve(static_cast<std::size_t>(image.width) *
                       static_cast<std::size_t>(image.height));
  for (int y = region.y1; y <= region.y2; ++y) {
    const std::uint8_t* row = frame.row(y);
    image.pixels.insert(image.pixels.end(), row + region.x1, row + region.x2 + 1);
  }
  return image;
}

}  // namespace velm
