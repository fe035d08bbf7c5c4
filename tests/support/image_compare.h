// Golden-image checks for tests, in the DOSBox Staging manner.
//
// An image is compared with tests/fixtures/NAME.png as decoded colour
// numbers, never as file bytes. A missing golden is written from the image
// and the check FAILS, so every golden is looked at by a person before it is
// trusted. On a mismatch the image is written to NAME-ACTUAL.png in the
// build's actual/ folder and the failure names the first differing pixel
// and how many differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <span>
#include <string_view>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "record/png_image.h"

namespace velm {

// Where goldens are read and ACTUAL files written; tests of the checker
// itself point these at a scratch folder.
struct GoldenFolders {
  std::filesystem::path goldens = VELM_FIXTURES_DIR;
  std::filesystem::path actual = VELM_ACTUAL_DIR;
};

// The comparison behind ExpectMatchesGolden, with its files written as
// described above. `name` may hold '/' for a subfolder.
[[nodiscard]] ::testing::AssertionResult MatchesGolden(std::string_view name,
                                                       const IndexedImage& image,
                                                       const GoldenFolders& folders = {});

void ExpectMatchesGolden(std::string_view name, int width, int height,
                         std::span<const std::uint8_t> pixels,
                         std::source_location where = std::source_location::current());
void ExpectMatchesGolden(std::string_view name, const IndexedImage& image,
                         std::source_location where = std::source_location::current());
void ExpectMatchesGolden(std::string_view name, const Framebuffer& frame,
                         std::source_location where = std::source_location::current());

// The pixels of `region` (corners included), which must lie on the screen;
// throws std::out_of_range otherwise.
[[nodiscard]] IndexedImage Crop(const Framebuffer& frame, Rect region);

}  // namespace velm
