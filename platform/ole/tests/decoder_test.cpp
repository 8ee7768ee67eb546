/*
 * Decodes BMP, GIF and ICO files and compares the pixels with a pattern computed from each
 * position. Most files come from Convert, which encodes that same pattern, so the expected pixels
 * need no stored images. Some are then edited byte by byte to reach layouts or damage the encoder
 * would not produce, and one run-length file is written by hand. The refusal tests for BMP and GIF
 * first decode the intact file, so a later failure can be put down to the edit.
 */
#include "image.h"
#include "image_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ole_test::Convert;
using ole_test::PatternColor;
using ole_test::PixelAt;

constexpr int kWidth = 13;  // odd, so rows carry padding at every depth
constexpr int kHeight = 8;

// The size is checked first because the loops rely on it. An ASSERT leaves just this helper, so
// the first wrong pixel ends the comparison but the calling test goes on.
void ExpectPattern(const ole::DibImage& image, int colors, int width = kWidth, int height = kHeight) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(PixelAt(image, x, y), PatternColor(x, y, colors)) << "at " << x << "," << y;
    }
  }
}

// The last two fields are what the file header must contain, not settings passed to the encoder.
struct BmpCase {
  const char* name;
  int colors;
  const char* options;
  int bits_per_pixel;
  uint32_t compression;
};

TEST(DecodeBmp, ReadsWhatImageMagickWritesAtEveryDepth) {
  const BmpCase cases[] = {
      {"1 bit", 2, "-type Palette -compress None", 1, 0},
      {"4 bits", 9, "-type Palette -compress None", 4, 0},
      {"8 bits", 40, "-type Palette -compress None", 8, 0},
      {"8 bits RLE", 40, "-type Palette -compress RLE", 8, 1},
      {"24 bits", 40, "-type TrueColor", 24, 0},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    auto file = Convert(dir.path(), kWidth, kHeight, c.colors, c.options, "BMP3");
    // The file header takes 14 bytes and the info header 40, so a longer file makes the fixed
    // offsets below valid.
    ASSERT_GT(file.size(), 54u);
    ASSERT_EQ(file[28], c.bits_per_pixel);  // the encoder chose the depth we test
    // Byte 30 is the low byte of the compression field: 0 is uncompressed, 1 is 8-bit run length.
    ASSERT_EQ(file[30], c.compression);
    auto image = ole::DecodeBmp(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bits_per_pixel, c.bits_per_pixel);
    ExpectPattern(*image, c.colors);
  }
}

TEST(DecodeBmp, TopDownRowsComeOutBottomUp) {
  zn_testing::TempDir dir;
  auto file = Convert(dir.path(), kWidth, kHeight, 40, "-type TrueColor", "BMP3");
  // Low two bytes, little-endian, of the offset where the pixels start; enough for a file this
  // small.
  const size_t offset = file[10] | file[11] << 8;
  // 13 pixels of 3 bytes are 39, padded to 40, and the padding has to move along with each row.
  const size_t stride = ole::DibImage::Stride(kWidth, 24);
  std::vector<uint8_t> flipped(file.begin(), file.begin() + offset);
  // Copying the last stored row first turns the bottom-up file into a top-down one showing the
  // same picture.
  for (int row = kHeight - 1; row >= 0; --row) {
    auto start = file.begin() + offset + stride * row;
    flipped.insert(flipped.end(), start, start + stride);
  }
  // A negative height in the header, at byte 22, is what marks rows as top-down.
  int32_t height = -kHeight;
  std::memcpy(&flipped[22], &height, 4);
  auto image = ole::DecodeBmp(flipped);
  ASSERT_TRUE(image);
  ExpectPattern(*image, 40);
}

TEST(DecodeBmp, RunLengthDeltasAndEndOfLineLeaveIndexZeroAndClipOverlongRuns) {
  // 4x3 bitmap: a run of 6 on the bottom row (clipped at 4), end of line, a
  // delta of (1, 1) to the top row, a literal of 3 (padded), end of bitmap.
  std::vector<uint8_t>
      file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0,    0,    4,    0, 0,
              0,   3,   0, 0, 0, 1, 0, 8, 0, 1, 0,  0, 0, 0, 0,  0, 0,    0,    0,    0, 0,
              0,   0,   0, 0, 2, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0xFF, 0xFF, 0xFF, 0,  // colours 0 black, 1 white
              6,   1,   0, 0, 0, 2, 1, 1, 0, 3, 1,  0, 1, 0, 0,  1};
  auto image = ole::DecodeBmp(file);
  ASSERT_TRUE(image);
  const int stride = image->stride();
  // Rows are stored from the bottom and each pixel is one byte, so this reads palette indexes
  // directly.
  auto at = [&](int x, int row_from_bottom) { return image->bits[row_from_bottom * stride + x]; };
  EXPECT_EQ((std::vector<int>{at(0, 0), at(1, 0), at(2, 0), at(3, 0)}), (std::vector<int>{1, 1, 1, 1}));
  // The delta jumps over this row from its first pixel, so nothing is written to it and index 0
  // remains.
  EXPECT_EQ((std::vector<int>{at(0, 1), at(1, 1), at(2, 1), at(3, 1)}), (std::vector<int>{0, 0, 0, 0}));
  // End of line leads to (0, 1) and the delta to (1, 2), so the literals 1, 0, 1 land on x 1 to 3
  // and x 0 is left at 0.
  EXPECT_EQ((std::vector<int>{at(0, 2), at(1, 2), at(2, 2), at(3, 2)}), (std::vector<int>{0, 1, 0, 1}));
}

TEST(DecodeBmp, RefusesTruncatedAndUnsupportedFiles) {
  zn_testing::TempDir dir;
  auto good = Convert(dir.path(), kWidth, kHeight, 40, "-type TrueColor", "BMP3");
  ASSERT_TRUE(ole::DecodeBmp(good));
  auto truncated = good;
  // The byte cut off is row padding, yet the file still counts as truncated.
  truncated.resize(truncated.size() - 1);
  EXPECT_FALSE(ole::DecodeBmp(truncated));
  // 40 bytes end inside the 54 bytes of headers.
  EXPECT_FALSE(ole::DecodeBmp(std::span(good).first(40)));
  auto depth16 = good;
  depth16[28] = 16;
  EXPECT_FALSE(ole::DecodeBmp(depth16));
  auto huge = good;
  // With the fourth byte still 0 the width is 16777215: positive, so it is refused for its size
  // and not its sign.
  huge[18] = huge[19] = huge[20] = 0xFF;  // width beyond the limit
  EXPECT_FALSE(ole::DecodeBmp(huge));
  auto rle_top_down = Convert(dir.path(), kWidth, kHeight, 40, "-type Palette -compress RLE", "BMP3");
  // The low byte of -8, with 0xFF in the other three to extend the sign. Run-length data is
  // defined for bottom-up bitmaps only.
  rle_top_down[22] = static_cast<uint8_t>(-kHeight);
  rle_top_down[23] = rle_top_down[24] = rle_top_down[25] = 0xFF;
  EXPECT_FALSE(ole::DecodeBmp(rle_top_down));
}

TEST(DecodeGif, ReadsWhatImageMagickWritesPlainAndInterlaced) {
  for (const char* options : {"", "-interlace GIF"}) {
    SCOPED_TRACE(options);
    zn_testing::TempDir dir;
    const int width = 61, height = 37;  // enough pixels for codes to grow past 9 bits
    auto file = Convert(dir.path(), width, height, 40, options, "GIF");
    auto image = ole::DecodeGif(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bits_per_pixel, 8);
    ExpectPattern(*image, 40, width, height);
  }
}

TEST(DecodeGif, RefusesBrokenFiles) {
  zn_testing::TempDir dir;
  auto good = Convert(dir.path(), kWidth, kHeight, 40, "", "GIF");
  ASSERT_TRUE(ole::DecodeGif(good));
  // The cuts fall after the signature, after the screen descriptor that ends at byte 13, and about
  // halfway through the file.
  for (size_t cut : {size_t{6}, size_t{13}, good.size() / 2}) {
    EXPECT_FALSE(ole::DecodeGif(std::span(good).first(cut))) << cut;
  }
  auto bad_signature = good;
  // Replaces the 8 of the version, so the file still starts with GIF but names an unknown version.
  bad_signature[3] = '9';
  EXPECT_FALSE(ole::DecodeGif(bad_signature));
}

TEST(DecodeIco, ReadsColourAndMaskOfTheLargestImage) {
  zn_testing::TempDir dir;
  auto small = Convert(dir.path(), 16, 16, 5, "", "ICO");
  auto image = ole::DecodeIco(small);
  ASSERT_TRUE(image);
  ExpectPattern(image->color, 5, 16, 16);
  // In the mask, black marks opaque pixels and white transparent ones.
  EXPECT_EQ(image->mask.bits_per_pixel, 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(image->mask, x, y), RGB(0, 0, 0));  // opaque everywhere
  }
  auto several = Convert(dir.path(), 32, 32, 5, "-define icon:auto-resize=16,32", "ICO");
  auto largest = ole::DecodeIco(several);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->color.width, 32);
  ExpectPattern(largest->color, 5, 32, 32);
  // Asked for a width: the nearest image, the larger one on a tie.
  for (auto [wanted, width] : {std::pair{16, 16}, std::pair{20, 16}, std::pair{24, 32}, std::pair{64, 32}}) {
    // 20 is 4 away from 16 and 12 from 32; 24 is 8 from both, so the larger wins; 64 is beyond
    // both and gets 32.
    auto nearest = ole::DecodeIco(several, wanted);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->color.width, width) << wanted;
  }
  // A damaged file yields nothing at all, not a smaller image in place of the largest.
  several.resize(several.size() - 10);
  EXPECT_FALSE(ole::DecodeIco(several));
}

TEST(DecodeIco, PassesOverImagesStoredAsPng) {
  zn_testing::TempDir dir;
  // ImageMagick stores the 256-pixel image of an icon as PNG.
  auto with_png = Convert(dir.path(), 48, 48, 5, "-define icon:auto-resize=256,48,32,16", "ICO");
  // The PNG entry must not spoil the search for an exact match among the others.
  auto nearest = ole::DecodeIco(with_png, 32);
  ASSERT_TRUE(nearest);
  EXPECT_EQ(nearest->color.width, 32);
  // The largest entry is 256 pixels wide but is PNG, so the next one down is returned.
  auto largest = ole::DecodeIco(with_png);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->color.width, 48);
  auto only_png = Convert(dir.path(), 48, 48, 5, "-define icon:auto-resize=256", "ICO");
  EXPECT_FALSE(ole::DecodeIco(only_png));
}

TEST(DecodeIco, FullyTransparentPixelsOfAnAlphaImageAreMaskedAndBlack) {
  zn_testing::TempDir dir;
  // The colour written in the -transparent option has to equal this one; if the pattern's colours
  // change, the option must follow.
  const COLORREF transparent = PatternColor(0, 0, 4);  // every pixel of colour 0
  auto file = Convert(dir.path(), 10, 8, 4, "-transparent '#0509FF'", "ICO");
  auto image = ole::DecodeIco(file);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->color.bits_per_pixel, 32);  // ImageMagick keeps the alpha channel
  int masked = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool clear = PatternColor(x, y, 4) == transparent;
      masked += clear;
      // A white mask with black colour leaves the background as it was when an icon is drawn by
      // AND and then XOR; any other colour there would show through.
      EXPECT_EQ(PixelAt(image->mask, x, y), clear ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
      EXPECT_EQ(PixelAt(image->color, x, y), clear ? RGB(0, 0, 0) : PatternColor(x, y, 4)) << x << "," << y;
    }
  }
  EXPECT_GT(masked, 0);
}

}  // namespace
