/*
 * Checks BMP reading and writing against independent programs, and drawing against a small picture
 * of letters. The reading tests have outside tools make a file, decode it with both BmpImage and
 * the oracle script, and compare the RGB bytes. The writing test goes the other way, then reads
 * its own file back as well. Rgb brings images of different depths to one form, so that a single
 * comparison serves them.
 */
#include "codec_support.h"

#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gtest/gtest.h>
#include <zn_testing/gdi_handles.h>

namespace {

using codec_test::Oracle;
using codec_test::ReadFile;
using image_codec::BmpImage;
using image_codec::DibImage;

// The picture as RGB bytes, rows top down, through the header's colours.
std::vector<uint8_t> Rgb(const DibImage& image) {
  std::vector<uint8_t> out;
  const int bpp = image.bits_per_pixel();
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
      if (bpp >= 24) {
        const uint8_t* p = row + x * (bpp / 8);
        // Pixels are stored blue, green, red. At 32 bits the fourth byte is skipped.
        out.insert(out.end(), {p[2], p[1], p[0]});
        continue;
      }
      const int bit = x * bpp;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1,
      // shift 8 - 4 - 4 = 0, which is the low half.
      const int index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
      const RGBQUAD& q = image.colors()[index];
      out.insert(out.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
  }
  return out;
}

uint32_t U32At(const std::vector<uint8_t>& file, size_t at) {
  // The top byte is widened to unsigned before the shift, as it could otherwise reach the sign bit
  // of an int.
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
}

// The width of 13 leaves padding at the end of rows at each depth used, so a wrong stride would
// show up in the comparison.
TEST(BmpRead, ReadsWhatPillowAndImageMagickWrite) {
  struct Case {
    const char* name;
    std::string make;  // writes out.bmp in the folder
    int bits_per_pixel;
    bool long_header;
  };
  // Joined to a command that writes base.bmp, so convert runs only if that step succeeded.
  const std::string convert = "&& /usr/bin/convert base.bmp ";
  const Case cases[] = {
      {"pillow 1 bit", "pattern-bmp 13 8 1 out.bmp", 1, false},
      {"pillow 8 bits", "pattern-bmp 13 8 P out.bmp", 8, false},
      {"pillow 24 bits", "pattern-bmp 13 8 RGB out.bmp", 24, false},
      {"imagemagick 4 bits", "pattern-bmp 13 8 P base.bmp " + convert + "-colors 9 -compress None BMP3:out.bmp", 4,
       false},
      {"imagemagick longer header", "pattern-bmp 13 8 RGB base.bmp " + convert + "-type TrueColor BMP:out.bmp", 24,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    zn_testing::RunCommand("cd '" + dir.path().string() + "' && " + ZN_PYTHON + " " IMAGE_ORACLE " " + c.make);
    const auto file = ReadFile(dir.path() / "out.bmp");
    ASSERT_GT(file.size(), 54u);
    // Offset 28 is the low byte of the bit count, and offset 14 the size of the info header.
    // Testing both makes sure the tool wrote the variant this case is meant to cover.
    ASSERT_EQ(file[28], c.bits_per_pixel);
    ASSERT_EQ(U32At(file, 14) > 40, c.long_header);
    Oracle("rgb " + (dir.path() / "out.bmp").string() + " " + (dir.path() / "out.rgb").string());
    BmpImage image;
    ASSERT_TRUE(image.Read(file));
    EXPECT_EQ(Rgb(image), ReadFile(dir.path() / "out.rgb"));
  }
}

TEST(BmpRead, RefusesCompressedAndTopDownFiles) {
  zn_testing::TempDir dir;
  zn_testing::RunCommand("cd '" + dir.path().string() + "' && " + ZN_PYTHON +
                         " " IMAGE_ORACLE
                         " pattern-bmp 13 8 P base.bmp && /usr/bin/convert base.bmp -compress RLE BMP3:rle.bmp");
  auto rle = ReadFile(dir.path() / "rle.bmp");
  // The compression field lies 16 bytes into the info header, at 14 + 16 = 30. This proves that
  // convert did compress the file, so the refusal below has its intended cause.
  ASSERT_EQ(U32At(rle, 30), 1u);  // BI_RLE8
  BmpImage image;
  EXPECT_FALSE(image.Read(rle));
  auto top_down = ReadFile(dir.path() / "base.bmp");
  // The file must read well first; then the changed height is the sole reason for the refusal that
  // follows.
  ASSERT_TRUE(image.Read(top_down));
  const int32_t height = -8;
  // The height lies at 14 + 8 = 22, and a negative one marks the rows as top-down.
  std::memcpy(&top_down[22], &height, 4);
  EXPECT_FALSE(image.Read(top_down));
  // Twenty bytes hold the whole file header but only 6 bytes of the info header.
  EXPECT_FALSE(image.Read(std::span(rle).first(20)));
}

TEST(BmpWrite, EightBitsWithAFullTableReadBackAndPillowAgrees) {
  BmpImage image;
  ASSERT_TRUE(image.Create(13, 5, 8));
  std::vector<RGBQUAD> colors(256);
  for (int i = 0; i < 256; ++i) colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
  image.SetColors(colors);
  std::vector<uint8_t> pixels;
  // As 29 is odd, the 65 values are distinct modulo 256, so a swapped or shifted row can't go
  // unnoticed. Index 9, for example, gives 261, stored as 5.
  for (int i = 0; i < 13 * 5; ++i) pixels.push_back(static_cast<uint8_t>(i * 29));
  codec_test::SetIndexes(image, pixels);
  std::vector<uint8_t> file;
  ASSERT_TRUE(image.Write(&file));
  // Rows of 13 bytes are padded to 16. The header's size and pixel offset, at 2 and 10, must agree
  // with this layout.
  EXPECT_EQ(file.size(), 14u + 40 + 1024 + 16 * 5);
  EXPECT_EQ(U32At(file, 2), file.size());
  EXPECT_EQ(U32At(file, 10), 14u + 40 + 1024);

  BmpImage back;
  ASSERT_TRUE(back.Read(file));
  // Reading back could hide a mistake shared by Read and Write, which is why the oracle decodes
  // the file too.
  EXPECT_EQ(codec_test::Indexes(back), pixels);
  EXPECT_TRUE(codec_test::SameColors(back.colors(), colors));
  zn_testing::TempDir dir;
  ASSERT_TRUE(image.WriteFile((dir.path() / "ours.bmp").string()));
  Oracle("rgb " + (dir.path() / "ours.bmp").string() + " " + (dir.path() / "ours.rgb").string());
  EXPECT_EQ(ReadFile(dir.path() / "ours.rgb"), Rgb(image));
}

TEST(DibImageDraw, MinusOneStandsForTheImageSize) {
  image_codec::GifImage image;
  ASSERT_TRUE(image.Create(3, 2, 8));
  // Nothing sets colours here, so indexes 9 and 12 pick red and blue from the default table.
  codec_test::SetIndexes(image, std::vector<uint8_t>{9, 9, 9, 12, 12, 12});  // red, blue
  void* bits = nullptr;
  gdi::ScopedObject target(zn_testing::MakeRgbSection(6, 4, &bits));
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedSelection selected(dc.get(), target.get());
  PatBlt(dc.get(), 0, 0, 6, 4, WHITENESS);
  // Width and height are left to their defaults. On a target of 6 by 4, the 3 by 2 picture at (1,
  // 1) leaves a white border, which would reveal a wrong size or position.
  ASSERT_TRUE(image.Draw(dc.get(), 1, 1));
  const char* expected[] = {"......", ".RRR..", ".BBB..", "......"};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The target is stored bottom-up with rows of 20 bytes, 18 of them pixels, so the top row
      // begins at 20 * 3 = 60.
      const uint8_t* p = static_cast<uint8_t*>(bits) + DibImage::Stride(6, 24) * (3 - y) + x * 3;
      const COLORREF c = RGB(p[2], p[1], p[0]);
      // A colour outside the three expected ones becomes '?', which matches no letter in the
      // picture and fails the check.
      const char got = c == RGB(255, 0, 0) ? 'R' : c == RGB(0, 0, 255) ? 'B' : c == RGB(255, 255, 255) ? '.' : '?';
      EXPECT_EQ(got, expected[y][x]) << x << "," << y;
    }
  }
}

}  // namespace
