// DIB sections and compatible bitmaps: layout, colour tables and descriptions.
#include "support.h"

#include <gtest/gtest.h>

using namespace gdi_test;

TEST(DibSection, LayoutOfEveryDepth) {
  struct Case {
    int bpp;
    int width;
    int stride;
  };
  // Rows are rounded up to four bytes: 33 pixels of 1 bit need 5 bytes and take 8, and 5 pixels of
  // 24 bits need 15 and take 16.
  for (const Case& c :
       {Case{1, 33, 8}, Case{4, 9, 8}, Case{8, 5, 8}, Case{16, 3, 8}, Case{24, 5, 16}, Case{32, 3, 12}}) {
    Dib dib = MakeDib(c.width, 7, c.bpp);
    const gdi::ScopedObject owned(dib.bitmap);
    ASSERT_NE(dib.bitmap, 0u) << c.bpp;
    ASSERT_NE(dib.bits, nullptr);
    DIBSECTION ds{};
    // The buffer size selects the answer: room for a DIBSECTION returns the full description,
    // while the smaller BITMAP request below returns only the first part.
    ASSERT_EQ(GetObject(dib.bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION))) << c.bpp;
    EXPECT_EQ(ds.dsBm.bmWidth, c.width);
    EXPECT_EQ(ds.dsBm.bmHeight, 7);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride) << c.bpp;
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 7) << "bottom-up";
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * 7));
    EXPECT_EQ(ds.dsBmih.biClrUsed, c.bpp <= 8 ? 1u << c.bpp : 0u);
    BITMAP bm{};
    ASSERT_EQ(GetObject(dib.bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBits, dib.bits);
  }
}

TEST(DibSection, BottomUpRowsAndDirectAccess) {
  Canvas c(3, 2, 24);
  RECT top{0, 0, 3, 1};
  const gdi::ScopedObject red(CreateSolidBrush(RGB(255, 0, 0)));
  FillRect(c.dc, &top, red.get());
  // The top row is the last row in memory; pixels are blue, green, red.
  const uint8_t* last_row = c.dib.bits + 12;
  EXPECT_EQ(last_row[0], 0);
  EXPECT_EQ(last_row[2], 255);
  EXPECT_EQ(c.dib.bits[2], 0) << "the bottom row is untouched";
}

TEST(DibSection, RefusesWhatItCannotHold) {
  struct Case {
    int width, height, bpp;
    DWORD compression;
    UINT usage;
  };
  // The last three are too large: 2^20 squared at 4 bytes is 2^42 bytes, and a single row of 2^29
  // pixels is 2^31 bytes, just past a 32-bit int. Size arithmetic must not wrap round to something
  // small.
  for (const Case& c : {Case{0, 4, 8, BI_RGB, DIB_RGB_COLORS}, Case{4, 0, 8, BI_RGB, DIB_RGB_COLORS},
                        Case{4, -4, 8, BI_RGB, DIB_RGB_COLORS}, Case{4, 4, 2, BI_RGB, DIB_RGB_COLORS},
                        Case{4, 4, 16, 3 /* BI_BITFIELDS */, DIB_RGB_COLORS}, Case{4, 4, 8, BI_RGB, DIB_PAL_COLORS},
                        Case{1 << 20, 1 << 20, 32, BI_RGB, DIB_RGB_COLORS},
                        Case{1 << 29, 1, 32, BI_RGB, DIB_RGB_COLORS}, Case{INT32_MAX, 1, 24, BI_RGB, DIB_RGB_COLORS}}) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{
        sizeof(BITMAPINFOHEADER), c.width, c.height, 1, static_cast<WORD>(c.bpp), c.compression, 0, 0, 0, 2, 0};
    // The pointer starts out non-null, so the check after the call shows that a refusal clears it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(0, &info, c.usage, &bits, nullptr, 0), 0u) << c.width << "x" << c.height << "x" << c.bpp;
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_EQ(CreateDIBSection(0, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), 0u);
}

TEST(DibSection, ColourTableIsCopiedAndChangedOnlyThroughTheDc) {
  std::vector<RGBQUAD> colors = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(255, 0, 0)};
  Canvas c(4, 4, 8, colors);
  colors[2] = Quad(0, 0, 255);  // the section keeps its own copy
  RGBQUAD read[256];
  EXPECT_EQ(GetDIBColorTable(c.dc, 0, 256, read), 3u) << "biClrUsed entries";
  EXPECT_EQ(read[2].rgbRed, 255);
  const RGBQUAD green = Quad(0, 255, 0);
  EXPECT_EQ(SetDIBColorTable(c.dc, 2, 1, &green), 1u);
  // Entries 0 to 2 exist, so a start of 3 is already past the end and nothing is set.
  EXPECT_EQ(SetDIBColorTable(c.dc, 3, 1, &green), 0u) << "past the table";
  GetDIBColorTable(c.dc, 0, 3, read);
  EXPECT_EQ(read[2].rgbGreen, 255);
  EXPECT_EQ(read[2].rgbRed, 0);

  Canvas mono(8, 1, 1, {Quad(0, 0, 0), Quad(255, 255, 255)});
  RGBQUAD four[4] = {Quad(1, 1, 1), Quad(2, 2, 2), Quad(3, 3, 3), Quad(4, 4, 4)};
  EXPECT_EQ(SetDIBColorTable(mono.dc, 0, 4, four), 2u) << "the count is clamped to the table";
}

TEST(CompatibleBitmap, FollowsTheDcOrTheVirtualScreen) {
  BITMAP bm{};
  const gdi::ScopedObject screen(CreateCompatibleBitmap(0, 10, 5));
  ASSERT_EQ(GetObject(screen.get(), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr) << "not a section";
  DIBSECTION ds{};
  // Although the buffer has room for a DIBSECTION, only a BITMAP is filled in, because this bitmap
  // is not a section.
  EXPECT_EQ(GetObject(screen.get(), sizeof(ds), &ds), static_cast<int>(sizeof(BITMAP)));

  const gdi::ScopedDC fresh(CreateCompatibleDC(0));
  const gdi::ScopedObject mono(CreateCompatibleBitmap(fresh.get(), 10, 5));
  GetObject(mono.get(), sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1) << "a new memory DC holds a monochrome bitmap";
  // Ten pixels of 1 bit need 2 bytes. Rows here are padded to two bytes, where a section would pad
  // them to four.
  EXPECT_EQ(bm.bmWidthBytes, 2);

  Canvas indexed(4, 4, 8, {Quad(0, 0, 0), Quad(10, 20, 30)});
  const gdi::ScopedObject like(CreateCompatibleBitmap(indexed.dc, 6, 6));
  // With a section selected in the DC, the compatible bitmap is a section too, with the same depth
  // and a table of the same two entries.
  ASSERT_EQ(GetObject(like.get(), sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 2u);

  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), 0u);
}
