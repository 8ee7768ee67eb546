/*
 * Checks GifImage's reading and writing against independent decoders and against streams built by
 * hand. For reading, outside encoders make files in a temporary folder, and indexes, colours and
 * transparency must equal what giflib gets from the same bytes; LzwData and HandMadeGif build
 * small files whose codes are chosen one by one. For writing, the bytes GifImage produces are
 * decoded by giflib, by Pillow and by GifImage itself, and the fixed header offsets and the stored
 * row order are checked directly.
 */
#include "codec_support.h"

#include <gdi/gif_file.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using codec_test::DecodeWithGiflib;
using codec_test::Oracle;
using codec_test::ReadFile;
using image_codec::GifImage;

struct MadeGif {
  std::string name;
  std::string make;  // shell commands writing out.gif in a folder; ORACLE stands for Pillow
};

// The minimum code size byte of the first image.
int CodeSize(const std::vector<uint8_t>& file) {
  gdi::ByteReader in(file);
  if (!gdi::ReadGifScreen(in)) return -1;
  // Any byte that starts neither an extension nor an image, such as the 0x3B trailer, is passed
  // over, so a file without an image gives -1 once the reader runs out.
  for (;;) {
    uint8_t block = in.U8();
    if (!in.ok()) return -1;
    if (block == gdi::kGifExtension) {
      gdi::SkipGifExtension(in, nullptr);
    } else if (block == gdi::kGifImage) {
      gdi::ReadGifImageHead(in);
      return in.U8();
    }
  }
}

TEST(GifRead, DecodesFilesFromRealEncodersAsGiflibDoes) {
  const std::string comment(300, 'c');
  std::vector<MadeGif> cases;
  // GIF has no code size below 2, so 2 and 4 colours both call for 2, and 8 to 256 colours call
  // for 3 to 8.
  for (int colors : {2, 4, 8, 16, 32, 64, 128, 256})
    cases.push_back({"gifsicle " + std::to_string(colors) + " colours",
                     "ORACLE pattern-gif 61 37 " + std::to_string(colors) + " base.gif && gifsicle --colors " +
                         std::to_string(colors) + " base.gif -o out.gif"});
  const std::string base = "ORACLE pattern-gif 61 37 40 base.gif && ";
  cases.insert(cases.end(),
               {
                   {"pillow interlaced", "ORACLE pattern-gif 61 37 40 out.gif interlace"},
                   {"pillow transparent", "ORACLE pattern-gif 61 37 40 out.gif transparent=3"},
                   {"imagemagick interlaced", base + "/usr/bin/convert base.gif -interlace GIF out.gif"},
                   {"imagemagick 5 colours", base + "/usr/bin/convert base.gif -colors 5 out.gif"},
                   {"gifsicle loop 59 and a long comment",
                    base + "gifsicle --loopcount=59 --comment " + comment + " base.gif -o out.gif"},
                   {"gifsicle delay, no transparency", base + "gifsicle --delay 10 base.gif -o out.gif"},
                   {"gifsicle interlaced 4 colours", base + "gifsicle --interlace --colors 4 base.gif -o out.gif"},
                   {"a local colour table", base + "ORACLE local-table base.gif out.gif"},
                   {"giflib's gifbuild", base + "gifbuild -d base.gif > dump.txt && gifbuild dump.txt > out.gif"},
               });
  std::set<int> code_sizes;
  for (const MadeGif& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    std::string make = c.make;
    const std::string oracle = std::string(ZN_PYTHON) + " " IMAGE_ORACLE;
    // The search restarts at the front after each replacement, so it ends only while the oracle
    // command itself does not contain the word ORACLE. The local table case holds the word twice.
    for (size_t at; (at = make.find("ORACLE")) != std::string::npos;) make.replace(at, 6, oracle);
    zn_testing::RunCommand("cd '" + dir.path().string() + "' && " + make);
    const auto out = dir.path() / "out.gif";
    auto file = ReadFile(out);
    // A file without an image puts -1 in the set, which then fails the comparison after the loop.
    code_sizes.insert(CodeSize(file));
    auto expected = DecodeWithGiflib(file);
    ASSERT_TRUE(expected);
    GifImage image;
    ASSERT_TRUE(image.Read(file));
    ASSERT_EQ(image.width(), expected->width);
    ASSERT_EQ(image.height(), expected->height);
    EXPECT_EQ(codec_test::Indexes(image), expected->indexes);
    EXPECT_EQ(image.transparent_index(), expected->transparent);
    // With no colours given beforehand, the file's own table is the section's.
    auto section = codec_test::SectionColors(image);
    section.resize(expected->colors.size());
    EXPECT_TRUE(codec_test::SameColors(section, expected->colors));
  }
  EXPECT_EQ(code_sizes, (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
}

// LZW image data with code size 2 from (code, width) pairs, in one sub-block.
std::vector<uint8_t> LzwData(std::vector<std::pair<int, int>> codes) {
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    // Codes are packed from the low bit up. {4, 3}, {1, 3}, {0, 3}, {1, 3}, {0, 4}, {5, 4} make 20
    // bits and come out as 0x0C, 0x02, 0x05, the last byte filled up with zero bits.
    buffer |= static_cast<uint32_t>(code) << bits;
    bits += width;
    for (; bits >= 8; bits -= 8, buffer >>= 8) bytes.push_back(buffer & 0xFF);
  }
  if (bits) bytes.push_back(buffer & 0xFF);
  // The code size byte and the sub-block length go in front. The length is one byte, so the codes
  // may take at most 255 bytes.
  bytes.insert(bytes.begin(), {2, static_cast<uint8_t>(bytes.size())});
  bytes.push_back(0);
  return bytes;
}

// A 4x2 GIF by hand with two colours and the given image data.
std::vector<uint8_t> HandMadeGif(const std::vector<uint8_t>& data, bool trailer = true) {
  // Sizes are little-endian. 0x80 announces a global table of two colours, black and white; the
  // image descriptor from 0x2C on covers the whole screen, with no local table and no interlacing.
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9',  'a', 4, 0, 2, 0, 0x80, 0, 0, 0, 0,
                               0,   255, 255, 255, 0x2C, 0,   0, 0, 0, 4, 0,    2, 0, 0};
  for (uint8_t byte : data) file.push_back(byte);
  if (trailer) file.push_back(0x3B);
  return file;
}

TEST(GifRead, RefusesBadCodeSizesAndStreamsWithoutTrailer) {
  // Clear, 1, 0, 1, then 4-bit codes once the table reaches 8: 0, end.
  const auto one_row = LzwData({{4, 3}, {1, 3}, {0, 3}, {1, 3}, {0, 4}, {5, 4}});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int error;
  };
  auto bad_size = [&](uint8_t size) {
    auto data = one_row;
    // The first byte from LzwData is the minimum code size. The lambda changes a copy, so one_row
    // stays valid for the other files.
    data[0] = size;
    return HandMadeGif(data);
  };
  const Case cases[] = {
      {"code size 1", bad_size(1), GifImage::kBadCodeSize},
      {"code size 10", bad_size(10), GifImage::kBadCodeSize},
      {"no trailer", HandMadeGif(one_row, false), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifImage image;
    EXPECT_FALSE(image.Read(c.file));
    EXPECT_EQ(image.decoder_error(), c.error);
  }
  // The rows decoded before the failure stay.
  GifImage image;
  // The codes give only four of the eight pixels, so the second row reads as 0. The same data with
  // a trailer is accepted below, on the same object, so a failed Read does not spoil the next one.
  ASSERT_FALSE(image.Read(HandMadeGif(one_row, false)));
  EXPECT_EQ(codec_test::Indexes(image), (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(image.Read(HandMadeGif(one_row)));
}

TEST(GifRead, CodesTheTableDoesNotHoldYetAreSafe) {
  // 7 as the first code after a clear is taken as index 0; 7 when the next
  // free code is 6 stands for the previous string and its first index (1 1),
  // and the entry it made (6) is the previous string from then on.
  const auto data = LzwData({{4, 3}, {7, 3}, {4, 3}, {1, 3}, {7, 3}, {6, 3}, {5, 4}});
  GifImage image;
  ASSERT_TRUE(image.Read(HandMadeGif(data)));
  // The first 7 gives 0, then 1 gives 1, the second 7 gives 1 1 and 6 gives 1 1; the last two
  // pixels get no code and stay 0. Code 6 also fills entry 7, which is why the end code is 4 bits
  // wide.
  EXPECT_EQ(codec_test::Indexes(image), (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(GifRead, ColoursGivenBeforehandStayInTheSection) {
  zn_testing::TempDir dir;
  Oracle("pattern-gif 8 8 4 " + (dir.path() / "t.gif").string());
  const auto file = ReadFile(dir.path() / "t.gif");
  const auto expected = DecodeWithGiflib(file);
  ASSERT_TRUE(expected);
  std::vector<RGBQUAD> package(256, RGBQUAD{1, 2, 3, 0});

  GifImage given;  // prepared as the file's screen: the package colours hold
  ASSERT_TRUE(given.Prepare(8, 8, 8));
  given.SetColors(package);
  ASSERT_TRUE(given.Read(file));
  EXPECT_TRUE(codec_test::SameColors(codec_test::SectionColors(given), package));
  // The header has the file's colours, so writing keeps them.
  EXPECT_TRUE(codec_test::SameColors(given.colors().first(expected->colors.size()), expected->colors));

  GifImage other_size;  // prepared otherwise: the header starts over, the file's colours apply
  ASSERT_TRUE(other_size.Prepare(16, 8, 8));
  other_size.SetColors(package);
  ASSERT_TRUE(other_size.Read(file));
  auto section = codec_test::SectionColors(other_size);
  section.resize(expected->colors.size());
  EXPECT_TRUE(codec_test::SameColors(section, expected->colors));
}

struct WriteCase {
  const char* name;
  int width;
  int height;
  std::function<uint8_t(int x, int y, std::mt19937& random)> pixel;
};

TEST(GifWrite, GiflibAndPillowDecodeWhatWeWrite) {
  const WriteCase cases[] = {
      {"one long run", 300, 300, [](int, int, std::mt19937&) { return uint8_t{0}; }},
      {"noise past 4096 codes", 200, 200, [](int, int, std::mt19937& r) { return static_cast<uint8_t>(r()); }},
      {"one row", 37, 1, [](int x, int, std::mt19937&) { return static_cast<uint8_t>(x % 7); }},
      {"three rows", 37, 3, [](int x, int y, std::mt19937&) { return static_cast<uint8_t>(x * y); }},
      {"eight rows", 5, 8, [](int, int y, std::mt19937&) { return static_cast<uint8_t>(y); }},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded anew for each case, so the noise is the same on every run and does not depend on the
    // order of the cases.
    std::mt19937 random(7);
    GifImage image;
    ASSERT_TRUE(image.Create(c.width, c.height, 8));
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.push_back(c.pixel(x, y, random));
    codec_test::SetIndexes(image, pixels);
    // A transparent index makes the writer add an 8-byte graphic control extension before the
    // image, which is the 8 in the offsets below.
    image.set_transparent_index(5);
    std::vector<uint8_t> file;
    ASSERT_TRUE(image.Write(&file));
    // 13 bytes of header and screen, 768 of colours, 8 of extension and 10 of image descriptor. It
    // is an ASSERT because the fixed offsets read below must lie inside the file.
    ASSERT_GT(file.size(), 13u + 768 + 8 + 10);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    // The top bit marks a global colour table, and the low three bits, 7, give its size as 2 to
    // the power 7 + 1, or 256 colours.
    EXPECT_EQ(file[10], 0xF7);
    // The descriptor's last byte: interlaced, with no local colour table.
    EXPECT_EQ(file[13 + 768 + 8 + 9], 0x40);

    auto giflib = DecodeWithGiflib(file);
    ASSERT_TRUE(giflib);
    EXPECT_EQ(giflib->indexes, pixels);
    EXPECT_EQ(giflib->transparent, 5);
    zn_testing::TempDir dir;
    codec_test::WriteFile(dir.path() / "ours.gif", file);
    Oracle("indexes " + (dir.path() / "ours.gif").string() + " " + (dir.path() / "pillow.raw").string());
    auto pillow = ReadFile(dir.path() / "pillow.raw");
    ASSERT_EQ(pillow.size(), pixels.size() + 4);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), pillow.begin() + 4));

    GifImage back;
    ASSERT_TRUE(back.Read(file));
    EXPECT_EQ(codec_test::Indexes(back), pixels);
  }
}

TEST(GifWrite, EightRowsGoInInterlacedOrder) {
  GifImage image;
  ASSERT_TRUE(image.Create(3, 8, 8));
  std::vector<uint8_t> pixels;
  // Each row is filled with its own number, so one pixel is enough to tell which row it came from.
  for (int y = 0; y < 8; ++y) pixels.insert(pixels.end(), 3, static_cast<uint8_t>(y));
  codec_test::SetIndexes(image, pixels);
  std::vector<uint8_t> file;
  ASSERT_TRUE(image.Write(&file));
  gdi::ByteReader in(file, 13 + 768 + 10);  // the image data, no transparency
  std::vector<uint8_t> stream(24);
  // This decodes the bare LZW stream without GifImage, so the rows stay in the order they were
  // stored.
  ASSERT_EQ(gdi::DecodeGifImageData(in, stream).status, gdi::GifLzwResult::Status::kEnd);
  std::vector<uint8_t> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(stream[i * 3]);
  // The interlace passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every
  // 2nd from 1.
  EXPECT_EQ(rows, (std::vector<uint8_t>{0, 4, 2, 6, 1, 3, 5, 7}));
  EXPECT_EQ(in.U8(), 0x3B);
}

// Only 8-bit images, and only sizes the 16-bit fields of a GIF can hold.
TEST(GifWrite, RefusesWhatAGifCannotHold) {
  // 65536 is one more than a 16-bit field holds and would be stored as 0. Create accepts these
  // images; the refusal is Write's.
  const struct { int width, height, bits_per_pixel; } cases[] = {{4, 4, 4}, {65536, 1, 8}, {1, 65536, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits_per_pixel);
    GifImage image;
    ASSERT_TRUE(image.Create(c.width, c.height, c.bits_per_pixel));
    std::vector<uint8_t> file;
    EXPECT_FALSE(image.Write(&file));
    EXPECT_TRUE(file.empty());
  }
}

}  // namespace
