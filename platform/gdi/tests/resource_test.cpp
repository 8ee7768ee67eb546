// Bitmap resources: files ImageMagick writes at every depth (and run-length
// encoded) loaded by id from a module's folder, as sections or device
// bitmaps; the vector map's own sheets; and the folder rule for libraries.
#include "support.h"

#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

using namespace gdi_test;

namespace {

// A known colour pattern is written by ImageMagick as numbered .bmp files, loaded by id and
// compared pixel by pixel. PatternColor supplies both the source picture and the expected colours;
// WriteBmp makes the files, which must exist before they are loaded through the handle
// ResourceModuleAt gives for their folder. ColorAt copies single pixels back through a DC. A width
// of 13 makes rows need padding at each depth tested: 39 bytes grow to 40 at 24 bits, and 2 bytes
// to 4 at 1 bit.
constexpr int kWidth = 13;
constexpr int kHeight = 5;

// `colors` distinct colours in runs of two along each row, shifting by three per row.
COLORREF PatternColor(int x, int y, int colors) {
  // At (4, 1) with 9 colours this is (2 + 3) % 9 = 5. On this canvas the sum peaks at 6 + 12 = 18,
  // so asking for 40 colours yields 19.
  const int i = (x / 2 + y * 3) % colors;
  if (colors == 2) return i ? RGB(255, 255, 255) : RGB(0, 0, 0);
  // Cutting to a byte keeps the colours distinct, because an odd factor such as 37 gives different
  // low bytes for different i below 256.
  return RGB(static_cast<BYTE>(i * 37 + 5), static_cast<BYTE>(i * 71 + 9), static_cast<BYTE>(255 - i * 11));
}

// Has ImageMagick write the pattern as `<id>.bmp` in `dir`.
void WriteBmp(const std::filesystem::path& dir, int id, int colors, const std::string& options) {
  const auto source = dir / "pattern.ppm";
  {
    // The inner scope closes the stream, so the whole file is on disk before ImageMagick reads it.
    std::ofstream out(source, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = PatternColor(x, y, colors);
        // A COLORREF holds red in its low byte, and PPM wants red first.
        out.put(static_cast<char>(c & 0xFF)).put(static_cast<char>((c >> 8) & 0xFF)).put(static_cast<char>(c >> 16));
      }
  }
  zn_testing::RunCommand("/usr/bin/convert '" + source.string() + "' " + options + " BMP3:'" +
                         (dir / (std::to_string(id) + ".bmp")).string() + "'");
}

// The colour at (x, y) of a bitmap, read through a DC into a 24-bit section.
COLORREF ColorAt(HBITMAP bitmap, int x, int y) {
  Canvas probe(1, 1, 24);
  {
    const gdi::ScopedDC dc(CreateCompatibleDC(0));
    // The selection ends with this scope, before the return, so the bitmap is free to be selected
    // again for the next pixel.
    const gdi::ScopedSelection selected(dc.get(), bitmap);
    BitBlt(probe.dc, 0, 0, 1, 1, dc.get(), x, y, SRCCOPY);
  }
  const uint32_t v = probe.At(0, 0);
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

BITMAP Describe(HGDIOBJ bitmap) {
  BITMAP bm{};
  // ASSERT_EQ cannot be used in a function that returns a value; after a failure the caller gets
  // whatever bm holds.
  EXPECT_EQ(GetObject(bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  return bm;
}

}  // namespace

TEST(Resources, LoadsEveryDepthAsSectionOrDeviceBitmap) {
  zn_testing::TempDir dir;
  struct Case {
    int id, colors;
    std::string options;
    int bpp;
  };
  // The colour counts force the depths: 2 fit in 1 bit, 9 need 4 bits, and the 19 that occur are
  // too many for 4 bits and need 8.
  const Case cases[] = {{101, 2, "-type Palette -compress None", 1},
                        {102, 9, "-type Palette -compress None", 4},
                        {103, 40, "-type Palette -compress None", 8},
                        {104, 40, "-type Palette -compress RLE", 8},
                        {105, 40, "-type TrueColor", 24}};
  for (const Case& k : cases) WriteBmp(dir.path(), k.id, k.colors, k.options);
  {
    std::ifstream rle(dir.path() / "104.bmp", std::ios::binary);
    // Byte 30 is the low byte of biCompression, 16 bytes into the info header that follows the
    // 14-byte file header. Without this check an uncompressed file would pass and the run-length
    // decoder would go untested.
    rle.seekg(30);
    ASSERT_EQ(rle.get(), 1) << "ImageMagick chose BI_RLE8";
  }
  const HINSTANCE module = ResourceModuleAt(dir.path().string());
  ASSERT_NE(module, 0u);
  EXPECT_EQ(ResourceModuleAt(dir.path().string()), module) << "one handle a folder";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const gdi::ScopedObject section(
        LoadImage(module, MAKEINTRESOURCE(static_cast<WORD>(k.id)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_TRUE(section);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(section.get(), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, k.bpp);
    EXPECT_EQ(ds.dsBm.bmWidth, kWidth);
    EXPECT_EQ(ds.dsBm.bmHeight, kHeight);
    // LoadBitmap does not keep the file's depth: the black and white picture becomes 1 bit and the
    // others 32.
    const gdi::ScopedObject device(LoadBitmap(module, MAKEINTRESOURCE(static_cast<WORD>(k.id))));
    ASSERT_TRUE(device);
    EXPECT_EQ(Describe(device.get()).bmBitsPixel, k.colors == 2 ? 1 : 32);
    EXPECT_EQ(Describe(device.get()).bmBits, nullptr) << "a device bitmap";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(ColorAt(section.get(), x, y), PatternColor(x, y, k.colors)) << x << "," << y;
        EXPECT_EQ(ColorAt(device.get(), x, y), PatternColor(x, y, k.colors)) << x << "," << y;
      }
  }
}

TEST(Resources, MissingBrokenAndNamedResourcesAreRefused) {
  zn_testing::TempDir dir;
  WriteBmp(dir.path(), 7, 40, "-type TrueColor");
  {
    std::ifstream in(dir.path() / "7.bmp", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only the last 10 bytes are missing, so the headers are whole and it is the pixel data that
    // falls short.
    std::ofstream(dir.path() / "8.bmp", std::ios::binary) << bytes.substr(0, bytes.size() - 10);
  }
  const HINSTANCE module = ResourceModuleAt(dir.path().string());
  EXPECT_TRUE(gdi::ScopedObject(LoadBitmap(module, MAKEINTRESOURCE(7))));
  EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(8)), 0u) << "truncated";
  EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(9)), 0u) << "no such file";
  // The file 7.bmp exists, yet the text "7" must not find it.
  EXPECT_EQ(LoadBitmap(module, "7"), 0u) << "named resources do not exist";
  EXPECT_EQ(LoadBitmap(0, MAKEINTRESOURCE(7)), 0u);
  EXPECT_EQ(LoadBitmap(module + 100, MAKEINTRESOURCE(7)), 0u);
  // The stored picture is 13 by 5, so 4 by 4 would need scaling.
  EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(7), IMAGE_BITMAP, 4, 4, 0), 0u) << "no scaling";
  EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(7), 1, 0, 0, 0), 0u) << "bitmaps only";
}

TEST(Resources, VectorMapSheetsLoadWithTheirSizesAndDepths) {
  const char* source = std::getenv("ZN_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const HINSTANCE module = ResourceModuleAt(std::string(source) + "/FenricVectorCtrl/resources");
  struct Case {
    WORD id;
    int width, height, bpp;
  };
  for (const Case& k :
       {Case{201, 768, 624, 8}, Case{202, 768, 624, 1}, Case{203, 512, 352, 4}, Case{204, 512, 352, 1}}) {
    const gdi::ScopedObject sheet(LoadImage(module, MAKEINTRESOURCE(k.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_TRUE(sheet) << k.id;
    const BITMAP bm = Describe(sheet.get());
    EXPECT_EQ(bm.bmWidth, k.width) << k.id;
    EXPECT_EQ(bm.bmHeight, k.height) << k.id;
    EXPECT_EQ(bm.bmBitsPixel, k.bpp) << k.id;
  }
}

TEST(Resources, ALibrarysFolderIsResourcesAndItsNameBesideIt) {
  Dl_info info{};
  ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(&LoadBitmap), &info));
  // Resolves symbolic links, so the folder is sought beside the real library file.
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname);
  ASSERT_EQ(library.filename(), "libzn_gdi.so");
  // The folder name is the library's without "lib" and ".so": libzn_gdi.so leads to
  // resources/zn_gdi.
  EXPECT_EQ(ResourceModuleOf(reinterpret_cast<const void*>(&LoadBitmap)),
            ResourceModuleAt((library.parent_path() / "resources" / "zn_gdi").string()));
  EXPECT_EQ(ResourceModuleOf(nullptr), 0u);
}
