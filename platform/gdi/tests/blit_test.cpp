// Block transfers: raster operations, the mask and colour pair of icons,
// depth conversions, clipping to source and destination, and stretching.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gdi_test;

// Every case gets fresh canvases, so no operation sees the result of the one before. The brush
// takes part only in the pattern operations (PATCOPY, PATINVERT, MERGECOPY), but it is selected
// for all of them.
TEST(Blit, RasterOperationsOnPixelValues) {
  // In binary s is 1100, d is 1010 and p is 0110, so any two of them meet in all four bit
  // combinations. SRCERASE, for example, wants 1100 & 0101 = 0100, while SRCAND wants 1000.
  // Changing one of these values can make two operations indistinguishable.
  const uint32_t s = 0xC, d = 0xA, p = 0x6;
  struct Case {
    DWORD rop;
    uint32_t want;
  };
  for (const Case& k :
       {Case{SRCCOPY, s}, Case{SRCAND, s & d}, Case{SRCPAINT, s | d}, Case{SRCINVERT, s ^ d}, Case{PATCOPY, p},
        Case{PATINVERT, p ^ d}, Case{DSTINVERT, ~d & 0xFF}, Case{NOTSRCCOPY, ~s & 0xFF}, Case{MERGECOPY, s & p},
        Case{SRCERASE, s & ~d & 0xFF}, Case{BLACKNESS, 0}, Case{WHITENESS, 0xFF}}) {
    // On 8-bit canvases with the grey ramp the stored index equals the grey level, so the wanted
    // values can be worked out directly on indices.
    Canvas src(4, 4, 8, GreyRamp());
    Canvas dst(4, 4, 8, GreyRamp());
    Fill(src.dc, 0, 0, 4, 4, Grey(static_cast<int>(s)));
    Fill(dst.dc, 0, 0, 4, 4, Grey(static_cast<int>(d)));
    const gdi::ScopedObject pattern(CreateSolidBrush(Grey(static_cast<int>(p))));
    const gdi::ScopedSelection selected(dst.dc, pattern.get());
    // The 2x2 area starts at 1,1 inside a 4x4 canvas, which leaves a border that must keep d.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, k.rop)) << std::hex << k.rop;
    EXPECT_EQ(dst.At(1, 1), k.want) << std::hex << k.rop;
    EXPECT_EQ(dst.At(0, 0), d) << "outside the area";
  }
}

TEST(Blit, PatBltUsesTheBrushAndRefusesSourceOperations) {
  Canvas c(6, 6, 24);
  Fill(c.dc, 0, 0, 6, 6, RGB(255, 255, 255));
  const gdi::ScopedObject red(CreateSolidBrush(RGB(255, 0, 0)));
  const gdi::ScopedSelection selected(c.dc, red.get());
  EXPECT_TRUE(PatBlt(c.dc, 4, 4, -3, -2, PATCOPY));  // negative extents grow left and up
  // From 4,4 with extents -3 and -2 the area is columns 1 to 3 and rows 2 to 3. The starting
  // column and row are not part of it, so 4,3 and 1,4 stay white.
  EXPECT_EQ(c.At(1, 2), Bgr(255, 0, 0));
  EXPECT_EQ(c.At(3, 3), Bgr(255, 0, 0));
  EXPECT_EQ(c.At(4, 3), Bgr(255, 255, 255));
  EXPECT_EQ(c.At(1, 4), Bgr(255, 255, 255));
  // Pixel 0,0 is still white here, as the first fill did not reach it, so inverting it gives 0.
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 1, 1, DSTINVERT));
  EXPECT_EQ(c.At(0, 0), 0u);
  // PatBlt has no source DC, so an operation that reads a source has to fail.
  EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));
}

TEST(Blit, MaskThenColourDrawsAnIconWithTransparencyAndInversion) {
  // A 4x1 icon: opaque red, transparent, inverting (mask 1, colour white), opaque black.
  const uint8_t mask_bits[] = {0x60, 0x00};  // top-down rows padded to 2 bytes: 0 1 1 0
  const gdi::ScopedObject mask(CreateBitmap(4, 1, 1, 1, mask_bits));
  Canvas colour(4, 1, 24);
  Fill(colour.dc, 0, 0, 1, 1, RGB(255, 0, 0));
  // The transparent pixel must be black in the colour bitmap: the second step XORs it in, and only
  // 0 leaves the background as it is.
  Fill(colour.dc, 1, 0, 2, 1, RGB(0, 0, 0));
  Fill(colour.dc, 2, 0, 3, 1, RGB(255, 255, 255));
  Fill(colour.dc, 3, 0, 4, 1, RGB(0, 0, 0));
  Canvas target(6, 1, 24);
  Fill(target.dc, 0, 0, 6, 1, RGB(0, 128, 255));
  const gdi::ScopedDC mask_dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection selected(mask_dc.get(), mask.get());
  // With the target's default colours, mask bit 0 becomes black and bit 1 white, so AND clears the
  // opaque pixels and keeps the others. XOR then puts the colour in. The order matters: with XOR
  // first, the later AND would clear the red pixel to black.
  BitBlt(target.dc, 1, 0, 4, 1, mask_dc.get(), 0, 0, SRCAND);
  BitBlt(target.dc, 1, 0, 4, 1, colour.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(target.At(1, 0), Bgr(255, 0, 0));
  EXPECT_EQ(target.At(2, 0), Bgr(0, 128, 255));
  // Inversion is XOR with white: 0 becomes 255, 128 becomes 127 and 255 becomes 0.
  EXPECT_EQ(target.At(3, 0), Bgr(255, 127, 0));
  EXPECT_EQ(target.At(4, 0), Bgr(0, 0, 0));
  EXPECT_EQ(target.At(5, 0), Bgr(0, 128, 255));
}

TEST(Blit, PaletteToTrueColourAndBetweenTables) {
  Canvas indexed(3, 1, 4, {Quad(0, 0, 0), Quad(10, 20, 30), Quad(200, 100, 50)});
  // The high four bits are the left pixel. The third pixel lies in the next byte, which is never
  // written and still reads as index 0.
  indexed.dib.bits[0] = 0x12;  // pixels 1, 2, 0
  for (int bpp : {16, 24, 32}) {
    Canvas out(3, 1, bpp);
    BitBlt(out.dc, 0, 0, 3, 1, indexed.dc, 0, 0, SRCCOPY);
    if (bpp == 16) {
      // A 16-bit pixel holds five bits a channel: 10, 20 and 30 shifted right by 3 give 1, 2 and
      // 3, with red in the highest place.
      EXPECT_EQ(out.At(0, 0), (1u << 10) | (2u << 5) | 3u);
    } else {
      EXPECT_EQ(out.At(0, 0), Bgr(10, 20, 30)) << bpp;
      EXPECT_EQ(out.At(1, 0), Bgr(200, 100, 50)) << bpp;
      EXPECT_EQ(out.At(2, 0), 0u) << bpp;
    }
  }
  // Between different tables the colour is kept, not the index.
  Canvas other(3, 1, 8, {Quad(200, 100, 50), Quad(10, 20, 30), Quad(0, 0, 0)});
  // Source indices 1, 2, 0 stand for colours found at entries 1, 0, 2 of the other table. Copying
  // raw indices would give 1, 2, 0 and fail on the last two pixels.
  BitBlt(other.dc, 0, 0, 3, 1, indexed.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(other.At(0, 0), 1u);
  EXPECT_EQ(other.At(1, 0), 0u);
  EXPECT_EQ(other.At(2, 0), 2u);
}

TEST(Blit, ColourToMonochromeByTheSourceBackgroundAndBack) {
  Canvas colour(4, 1, 24);
  Fill(colour.dc, 0, 0, 4, 1, RGB(0, 0, 255));
  Fill(colour.dc, 1, 0, 3, 1, RGB(255, 0, 0));
  // The source DC's background colour decides the conversion: pixels equal to it become 1 and all
  // others 0. Blue, red, red, blue therefore becomes 0 1 1 0.
  SetBkColor(colour.dc, RGB(255, 0, 0));
  // The bitmap is created without initial bits, which is fine here because the copy below writes
  // all four pixels before any is read.
  const gdi::ScopedObject mono(CreateBitmap(4, 1, 1, 1, nullptr));
  const gdi::ScopedDC mono_dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection selected(mono_dc.get(), mono.get());
  BitBlt(mono_dc.get(), 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
  // Back to colour: 0 takes the destination's text colour, 1 its background colour.
  Canvas back(4, 1, 24);
  SetTextColor(back.dc, RGB(1, 2, 3));
  SetBkColor(back.dc, RGB(4, 5, 6));
  BitBlt(back.dc, 0, 0, 4, 1, mono_dc.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(back.At(0, 0), Bgr(1, 2, 3));
  EXPECT_EQ(back.At(1, 0), Bgr(4, 5, 6));
  EXPECT_EQ(back.At(2, 0), Bgr(4, 5, 6));
  EXPECT_EQ(back.At(3, 0), Bgr(1, 2, 3));
}

TEST(Blit, ClipsToSourceAndDestination) {
  Canvas src(4, 4, 24);
  Fill(src.dc, 0, 0, 4, 4, RGB(9, 9, 9));
  Canvas dst(8, 8, 24);
  Fill(dst.dc, 0, 0, 8, 8, RGB(255, 255, 255));
  IntersectClipRect(dst.dc, 0, 0, 8, 5);
  // Destination column x reads source column x - 3, so columns 3 to 6 receive source columns 0 to
  // 3. Rows 2 to 5 would receive source rows 0 to 3, but the clip ends before row 5.
  BitBlt(dst.dc, 2, 2, 8, 8, src.dc, -1, 0, SRCCOPY);
  EXPECT_EQ(dst.At(2, 2), Bgr(255, 255, 255)) << "source column -1 does not exist";
  EXPECT_EQ(dst.At(3, 2), Bgr(9, 9, 9));
  EXPECT_EQ(dst.At(6, 4), Bgr(9, 9, 9));
  EXPECT_EQ(dst.At(7, 4), Bgr(255, 255, 255)) << "source column 4 does not exist";
  EXPECT_EQ(dst.At(3, 5), Bgr(255, 255, 255)) << "clipped";
  // The right edge is 2^30 + 2^30 = 2^31, one more than a 32-bit int can hold. The area lies
  // wholly off the surface, so nothing is drawn, and the call still succeeds.
  EXPECT_TRUE(BitBlt(dst.dc, 1 << 30, -(1 << 30), 1 << 30, 1 << 30, src.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, 0, 0, 0, SRCCOPY)) << "a source operation needs a source";
}

// One-to-one copies run a row at a time; each pixel must still come out as
// its own conversion would give it, clipped to the source and the destination.
TEST(Blit, OneToOneCopiesConvertEveryPixelInsideSourceAndClip) {
  std::vector<RGBQUAD> reversed = GreyRamp();
  std::reverse(reversed.begin(), reversed.end());
  struct Case {
    int src_bpp;
    int dst_bpp;
    bool reversed_table;  // an 8-bit destination's grey ramp runs from white to black
  };
  for (const Case& k : {Case{8, 8, false}, Case{8, 8, true}, Case{8, 16, false}, Case{8, 24, false}, Case{8, 32, false},
                        Case{16, 16, false}, Case{24, 24, false}, Case{32, 32, false}}) {
    SCOPED_TRACE(testing::Message() << k.src_bpp << " to " << k.dst_bpp << " bits");
    Canvas src(16, 12, k.src_bpp, k.src_bpp == 8 ? GreyRamp() : std::vector<RGBQUAD>{});
    const size_t src_bytes = static_cast<size_t>(src.dib.Stride()) * 12;
    // The factor 37 is odd, so any 256 bytes in succession are all different, and a pixel read
    // from a neighbouring place is unlikely to match. The row padding is filled too.
    for (size_t i = 0; i < src_bytes; ++i) src.dib.bits[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<RGBQUAD> dst_colors = k.dst_bpp != 8     ? std::vector<RGBQUAD>{}
                                            : k.reversed_table ? reversed
                                                               : GreyRamp();
    Canvas dst(24, 16, k.dst_bpp, dst_colors);
    const size_t dst_bytes = static_cast<size_t>(dst.dib.Stride()) * 16;
    // Known bytes in the destination make both a missed write and a stray one visible. The copy in
    // before is what uncopied pixels are compared with.
    std::fill(dst.dib.bits, dst.dib.bits + dst_bytes, uint8_t{0x5A});
    const std::vector<uint32_t> before = dst.Pixels();
    IntersectClipRect(dst.dc, 1, 0, 20, 13);
    // Source columns -2 .. 17 and rows 1 .. 14: some lie outside the source.
    ASSERT_TRUE(BitBlt(dst.dc, 3, 2, 20, 14, src.dc, -2, 1, SRCCOPY));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        // The blit maps destination 3,2 to source -2,1, hence sx = x - 3 - 2 and sy = y - 2 + 1.
        // Together with the clip this leaves columns 5 to 19 and rows 2 to 12 to be copied.
        const int sx = x - 5, sy = y - 1;
        const bool copied = x >= 3 && y >= 2 && x >= 1 && x < 20 && y < 13 && sx >= 0 && sx < 16 && sy >= 0 && sy < 12;
        uint32_t want = before[static_cast<size_t>(y * 24 + x)];
        if (copied) {
          const uint32_t s = src.At(sx, sy);
          if (k.dst_bpp == 8) {
            // In the reversed ramp entry i holds grey 255 - i, so grey s is found at index 255 -
            // s.
            want = k.reversed_table ? 255 - s : s;
          } else if (k.src_bpp == k.dst_bpp) {
            want = s;
          } else if (k.dst_bpp == 16) {
            // The source is a grey ramp, so all three channels equal s and each loses its low
            // three bits.
            want = ((s >> 3) << 10) | ((s >> 3) << 5) | (s >> 3);
          } else {
            want = Bgr(static_cast<BYTE>(s), static_cast<BYTE>(s), static_cast<BYTE>(s));
          }
        }
        ASSERT_EQ(dst.At(x, y), want) << "at " << x << "," << y;
      }
    }
    if (k.dst_bpp == 32) {
      // Rows are stored bottom-up, so row 5 of 16 is row 10 in memory, and byte 3 of column 6 is
      // its fourth byte. In the 32-bit source the matching byte is 206 and the destination held
      // 0x5A, so neither copying it nor skipping it would pass.
      EXPECT_EQ(dst.dib.bits[(16 - 1 - 5) * dst.dib.Stride() + 4 * 6 + 3], 0) << "a copied pixel has no alpha byte";
    }
  }
}

// Rows long enough to be copied in groups of 16 and 64 pixels, with pixels
// left over, from an odd column; colours whose three bytes differ, so that a
// byte taken from the wrong place or the wrong pixel shows.
TEST(Blit, LongRowsBetweenDepthsConvertEveryPixel) {
  std::vector<RGBQUAD> table;
  // RGBQUAD is ordered blue, green, red, reserved: entry 10 has blue 10, green 31 and red 245. The
  // reserved 0x77 must not reach the fourth byte of a 32-bit pixel.
  for (int i = 0; i < 256; ++i)
    table.push_back(RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 3 + 1), static_cast<BYTE>(255 - i), 0x77});
  struct Case {
    int src_bpp;
    int dst_bpp;
  };
  for (const Case& k : {Case{8, 24}, Case{8, 32}, Case{24, 32}, Case{32, 24}}) {
    SCOPED_TRACE(testing::Message() << k.src_bpp << " to " << k.dst_bpp << " bits");
    // kRun is 141 pixels: two groups of 64, or eight of 16, each with 13 left over.
    constexpr int kWidth = 150, kHeight = 3, kRun = 2 * 64 + 13;
    Canvas src(kWidth, kHeight, k.src_bpp, k.src_bpp == 8 ? table : std::vector<RGBQUAD>{});
    const size_t src_bytes = static_cast<size_t>(src.dib.Stride()) * kHeight;
    for (size_t i = 0; i < src_bytes; ++i) src.dib.bits[i] = static_cast<uint8_t>(i * 37 + 11);
    Canvas dst(kWidth + 10, kHeight, k.dst_bpp);
    const size_t dst_bytes = static_cast<size_t>(dst.dib.Stride()) * kHeight;
    std::fill(dst.dib.bits, dst.dib.bits + dst_bytes, uint8_t{0x5A});
    const std::vector<uint32_t> before = dst.Pixels();
    // Destination columns 3 to 143 come from source columns 5 to 145, which all exist in a source
    // 150 wide. Source and destination differ by two columns, which is why the check reads x + 2.
    ASSERT_TRUE(BitBlt(dst.dc, 3, 0, kRun, kHeight, src.dc, 5, 0, SRCCOPY));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth + 10; ++x) {
        uint32_t want = before[static_cast<size_t>(y * (kWidth + 10) + x)];
        if (x >= 3 && x < 3 + kRun) {
          want = src.At(x + 2, y);
          if (k.src_bpp == 8) {
            // For an 8-bit source, want is still a table index at this point and must be turned
            // into its colour.
            const RGBQUAD& q = table[want];
            want = Bgr(q.rgbRed, q.rgbGreen, q.rgbBlue);
          }
        }
        ASSERT_EQ(dst.At(x, y), want) << "at " << x << "," << y;
        if (k.dst_bpp == 32 && x >= 3 && x < 3 + kRun) {
          ASSERT_EQ(dst.dib.bits[(kHeight - 1 - y) * dst.dib.Stride() + 4 * x + 3], 0) << "no alpha byte at " << x;
        }
      }
    }
  }
}

// A clip with a hole is several rectangles in bands of rows: each is copied
// on its own rows and columns, and the hole keeps what was there.
TEST(Blit, OneToOneCopiesFillEveryRectangleOfTheClip) {
  std::vector<RGBQUAD> table;
  for (int i = 0; i < 256; ++i) table.push_back(Quad(static_cast<BYTE>(i), static_cast<BYTE>(i * 5), 0));
  for (int src_bpp : {8, 24, 32}) {
    SCOPED_TRACE(testing::Message() << src_bpp << " to 32 bits");
    constexpr int kWidth = 90, kHeight = 9;
    Canvas src(kWidth, kHeight, src_bpp, src_bpp == 8 ? table : std::vector<RGBQUAD>{});
    const size_t src_bytes = static_cast<size_t>(src.dib.Stride()) * kHeight;
    for (size_t i = 0; i < src_bytes; ++i) src.dib.bits[i] = static_cast<uint8_t>(i * 37 + 11);
    Canvas dst(kWidth, kHeight, 32);
    const size_t dst_bytes = static_cast<size_t>(dst.dib.Stride()) * kHeight;
    std::fill(dst.dib.bits, dst.dib.bits + dst_bytes, uint8_t{0x5A});
    const std::vector<uint32_t> before = dst.Pixels();
    const gdi::ScopedObject clip(CreateRectRgn(0, 0, kWidth, kHeight));
    const gdi::ScopedObject hole(CreateRectRgn(20, 3, 70, 6));
    // Taking the hole out leaves four rectangles in three bands: rows 0 to 2 at full width, rows 3
    // to 5 as columns 0 to 19 and 70 to 89, and rows 6 to 8 at full width.
    CombineRgn(static_cast<HRGN>(clip.get()), static_cast<HRGN>(clip.get()), static_cast<HRGN>(hole.get()), RGN_DIFF);
    SelectClipRgn(dst.dc, static_cast<HRGN>(clip.get()));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint32_t want = before[static_cast<size_t>(y * kWidth + x)];
        if (x < 20 || x >= 70 || y < 3 || y >= 6) {
          // The mask drops the fourth byte a 32-bit source may carry. An 8-bit index is below 256
          // and passes through unchanged.
          want = src.At(x, y) & 0xFFFFFFu;
          if (src_bpp == 8) want = Bgr(table[want].rgbRed, table[want].rgbGreen, table[want].rgbBlue);
        }
        ASSERT_EQ(dst.At(x, y), want) << "at " << x << "," << y;
      }
    }
  }
}

TEST(Blit, OverlappingCopyWithinOneDc) {
  Canvas c(5, 1, 8, GreyRamp());
  for (int x = 0; x < 5; ++x) c.dib.bits[x] = static_cast<uint8_t>(x + 1);
  // Source columns 0 to 3 go to columns 1 to 4 of the same row. Copying left to right in place
  // would read pixels already overwritten and give 1 everywhere, so the source has to be read as
  // it was before the call.
  BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.Pixels(), (std::vector<uint32_t>{1, 1, 2, 3, 4}));
}

TEST(Blit, StretchingTakesTheNearestPixelAndMirrors) {
  Canvas src(2, 2, 8, GreyRamp());
  // Two 8-bit pixels are padded to a four-byte row, so the top row, stored last, starts at byte 4.
  src.dib.bits[0] = 3;  // bottom row: 3 4
  src.dib.bits[1] = 4;
  src.dib.bits[4] = 1;  // top row: 1 2
  src.dib.bits[5] = 2;
  Canvas big(4, 4, 8, GreyRamp());
  SetStretchBltMode(big.dc, COLORONCOLOR);
  StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(big.Pixels(), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  StretchBlt(big.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);  // mirrored: the edges 4 and 0 swap
  // Mirroring swaps columns only: destination column 0 now reads source column 1 of the top row,
  // which holds 2.
  EXPECT_EQ(big.At(0, 0), 2u);
  EXPECT_EQ(big.At(3, 0), 1u);
  Canvas small(1, 1, 8, GreyRamp());
  Canvas wide(4, 1, 8, GreyRamp());
  for (int x = 0; x < 4; ++x) wide.dib.bits[x] = static_cast<uint8_t>(10 + x);
  // The centre of the single destination pixel is at 0.5, and 0.5 * 4 = 2, so source column 2 with
  // value 12 is taken, not the first.
  StretchBlt(small.dc, 0, 0, 1, 1, wide.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(small.At(0, 0), 12u) << "the source pixel under the destination pixel's centre";
}
