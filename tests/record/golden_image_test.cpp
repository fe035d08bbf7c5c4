// The golden-image checker itself, on scratch folders: a missing golden is
// written and fails, a match passes and clears an old ACTUAL file, and a
// mismatch writes NAME-ACTUAL.png and reports where; goldens compare by
// decoded pixels, not file bytes.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>

#include "console/screen/palette.h"
#include "support/image_compare.h"
#include "support/scratch_folder.h"

namespace velm {
namespace {

class GoldenImage : public ::testing::Test {
 protected:
  void SetUp() override { folders_ = {scratch_.path() / "fixtures", scratch_.path() / "actual"}; }

  static IndexedImage Image() {
    IndexedImage image{6, 4, std::vector<std::uint8_t>(24, 1)};
    image.pixels[7] = 14;
    return image;
  }
  std::filesystem::path Golden(const std::string& name) const {
    return folders_.goldens / (name + ".png");
  }
  std::filesystem::path Actual(const std::string& name) const {
    return folders_.actual / (name + "-ACTUAL.png");
  }

  test::ScratchFolder scratch_{"velm-golden"};
  GoldenFolders folders_;
};

TEST_F(GoldenImage, MissingGoldenIsWrittenAndFailsThenMatches) {
  const ::testing::AssertionResult first = MatchesGolden("face/dial", Image(), folders_);
  EXPECT_FALSE(first);
  EXPECT_NE(std::string(first.message()).find("missing"), std::string::npos) << first.message();
  ASSERT_TRUE(std::filesystem::exists(Golden("face/dial")));
  EXPECT_EQ(ReadIndexedPng(Golden("face/dial")).image, Image());
  EXPECT_TRUE(MatchesGolden("face/dial", Image(), folders_));
  EXPECT_FALSE(std::filesystem::exists(Actual("face/dial")));
}

TEST_F(GoldenImage, MismatchWritesActualAndReportsFirstPixelAndCount) {
  ASSERT_FALSE(MatchesGolden("hands", Image(), folders_));  // writes the golden
  IndexedImage changed = Image();
  changed.pixels[6 * 2 + 3] = 4;  // x 3, y 2
  changed.pixels[6 * 3 + 0] = 4;
  const ::testing::AssertionResult result = MatchesGolden("hands", changed, folders_);
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("2 of 24 pixels differ"), std::string::npos) << message;
  EXPECT_NE(message.find("x 3, y 2"), std::string::npos) << message;
  ASSERT_TRUE(std::filesystem::exists(Actual("hands")));
  EXPECT_EQ(ReadIndexedPng(Actual("hands")).image, changed);
  EXPECT_EQ(ReadIndexedPng(Golden("hands")).image, Image());  // the golden is left alone

  // Once the output is right again the stale ACTUAL goes.
  EXPECT_TRUE(MatchesGolden("hands", Image(), folders_));
  EXPECT_FALSE(std::filesystem::exists(Actual("hands")));
}

TEST_F(GoldenImage, SizeMismatchFails) {
  ASSERT_FALSE(MatchesGolden("banner", Image(), folders_));
  IndexedImage wider{7, 4, std::vector<std::uint8_t>(28, 1)};
  const ::testing::AssertionResult result = MatchesGolden("banner", wider, folders_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("7 x 4"), std::string::npos) << result.message();
  EXPECT_TRUE(std::filesystem::exists(Actual("banner")));
}

TEST_F(GoldenImage, ComparesDecodedPixelsNotFileBytes) {
  // The same pixels and colours written by another encoder (libpng's
  // simplified writer packs 16 colours into 4 bits).
  const IndexedImage image = Image();
  std::vector<std::uint8_t> colormap;
  for (std::uint32_t rgb : kPalette) {
    colormap.insert(colormap.end(),
                    {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb)});
  }
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = static_cast<png_uint_32>(image.width);
  info.height = static_cast<png_uint_32>(image.height);
  info.format = PNG_FORMAT_RGB_COLORMAP;
  info.colormap_entries = 16;
  std::filesystem::create_directories(folders_.goldens);
  ASSERT_TRUE(png_image_write_to_file(&info, Golden("other").c_str(), 0, image.pixels.data(), 0,
                                      colormap.data()));
  ASSERT_NE(ReadIndexedPng(Golden("other")).palette.size(), 0u);
  EXPECT_TRUE(MatchesGolden("other", image, folders_));
}

TEST(Crop, CopiesTheRegionCornersIncluded) {
  Framebuffer frame;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame.set(x, y, static_cast<std::uint8_t>((x + y) % 16));
  }
  const IndexedImage corner = Crop(frame, {637, 348, 639, 349});
  EXPECT_EQ(corner, (IndexedImage{3, 2, {9, 10, 11, 10, 11, 12}}));
  EXPECT_EQ(Crop(frame, kScreenRect), ImageOf(frame));
  EXPECT_THROW((void)Crop(frame, {630, 340, 640, 349}), std::out_of_range);
  EXPECT_THROW((void)Crop(frame, {-1, 0, 5, 5}), std::out_of_range);
  EXPECT_THROW((void)Crop(frame, {5, 5, 4, 5}), std::out_of_range);
}

}  // namespace
}  // namespace velm
