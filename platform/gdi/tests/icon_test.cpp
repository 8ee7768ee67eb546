// Icons: private copies of their bitmaps, the AND/XOR drawing rule on true
// colour and indexed surfaces, monochrome icons, and stale handles.
#include "support.h"

#include <gdi/recording.h>

#include <gtest/gtest.h>

using namespace gdi_test;

namespace {

// A 4x1 icon: opaque red, transparent, inverting (mask 1, colour white), opaque black.
struct TestIcon {
  // The mask and colour bitmaps belong to this fixture. The icon holds its own copies, so the
  // order in which they are destroyed does not matter.
  gdi::ScopedObject mask;
  Dib colour;
  gdi::ScopedObject colour_bitmap;
  gdi::ScopedIcon icon;

  TestIcon() {
    // The highest bit is the leftmost pixel, so 0x60, binary 0110 0000, leaves pixels 0 and 3
    // opaque.
    const uint8_t mask_bits[] = {0x60, 0x00};  // top-down rows padded to 2 bytes: 0 1 1 0
    mask.reset(CreateBitmap(4, 1, 1, 1, mask_bits));
    colour = MakeDib(4, 1, 24);
    colour_bitmap.reset(colour.bitmap);
    const uint32_t pixels[] = {Bgr(255, 0, 0), 0, Bgr(255, 255, 255), 0};
    // Writes each value low byte first, three bytes per pixel. The bitmap has a single row, so no
    // row padding comes into it.
    for (int x = 0; x < 4; ++x)
      for (int byte = 0; byte < 3; ++byte) colour.bits[3 * x + byte] = static_cast<uint8_t>(pixels[x] >> (8 * byte));
    const ICONINFO info{TRUE, 2, 0, mask.get(), colour.bitmap};
    icon.reset(CreateIconIndirect(&info));
  }
};

}  // namespace

TEST(Icon, DrawsMaskThenImageOrEitherAlone) {
  TestIcon t;
  ASSERT_NE(t.icon.get(), 0u);
  struct Case {
    UINT flags;
    uint32_t want[4];
  };
  const uint32_t bg = Bgr(0, 128, 255);
  // DI_NORMAL computes (target AND mask) XOR image. At pixel 2 the mask keeps the background and
  // white inverts it, so (0,128,255) becomes (255,127,0). At pixel 3 both are 0, which gives
  // black.
  for (const Case& k : {Case{DI_NORMAL, {Bgr(255, 0, 0), bg, Bgr(255, 127, 0), 0}},
                        Case{DI_MASK, {0, Bgr(255, 255, 255), Bgr(255, 255, 255), 0}},
                        Case{DI_IMAGE, {Bgr(255, 0, 0), 0, Bgr(255, 255, 255), 0}}}) {
    Canvas target(6, 1, 24);
    Fill(target.dc, 0, 0, 6, 1, RGB(0, 128, 255));
    SetTextColor(target.dc, RGB(0, 255, 0));  // the DC's colours play no part
    SetBkColor(target.dc, RGB(0, 0, 255));
    // A width and height of 0 draw the icon at its own size, 4x1. Starting at column 1 leaves a
    // column on each side that must not change.
    ASSERT_TRUE(DrawIconEx(target.dc, 1, 0, t.icon.get(), 0, 0, 0, 0, k.flags));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At(x + 1, 0), k.want[x]) << k.flags << " at " << x;
    EXPECT_EQ(target.At(0, 0), bg);
    EXPECT_EQ(target.At(5, 0), bg);
  }
}

TEST(Icon, MaskKeepsIndexesOnIndexedSurfacesAndStretches) {
  TestIcon t;
  Canvas target(10, 2, 8, GreyRamp());
  Fill(target.dc, 0, 0, 10, 2, Grey(0x5A));
  // Stretching 4x1 to 8x2 doubles each pixel: red takes columns 0 and 1, transparent 2 and 3,
  // inverting 4 and 5, black 6 and 7.
  ASSERT_TRUE(DrawIconEx(target.dc, 0, 0, t.icon.get(), 8, 2, 0, 0, DI_NORMAL));
  // A separate fill finds out which grey red maps to, so the test does not fix the index itself.
  Canvas red(1, 1, 8, GreyRamp());
  Fill(red.dc, 0, 0, 1, 1, RGB(255, 0, 0));
  EXPECT_EQ(target.At(0, 1), red.At(0, 0)) << "red lands on its nearest grey, as when filled";
  EXPECT_EQ(target.At(1, 0), red.At(0, 0));
  EXPECT_EQ(target.At(2, 0), 0x5Au) << "transparent keeps the index";
  EXPECT_EQ(target.At(3, 1), 0x5Au);
  EXPECT_EQ(target.At(4, 0), 0x5Au ^ 0xFFu) << "white inverts the index";
  EXPECT_EQ(target.At(6, 1), 0u);
  EXPECT_EQ(target.At(8, 0), 0x5Au) << "past the stretched icon";
}

TEST(Icon, MonochromeIconUsesTheLowerHalfOfItsMaskAsImage) {
  // Rows top-down: AND 1 1 0 0, XOR 1 0 1 0 -> inverted, unchanged, white, black.
  const uint8_t bits[] = {0xC0, 0x00, 0xA0, 0x00};
  // The mask is twice as high as the icon: its first row, 0xC0, is the AND half and its second,
  // 0xA0, the XOR half. Each row is padded to two bytes.
  const gdi::ScopedObject mask(CreateBitmap(4, 2, 1, 1, bits));
  // A colour handle of 0 is what makes the icon monochrome.
  const ICONINFO info{TRUE, 0, 0, mask.get(), 0};
  const gdi::ScopedIcon icon(CreateIconIndirect(&info));
  ASSERT_NE(icon.get(), 0u);
  Canvas target(4, 1, 24);
  Fill(target.dc, 0, 0, 4, 1, RGB(0, 128, 255));
  ASSERT_TRUE(DrawIcon(target.dc, 0, 0, icon.get()));
  EXPECT_EQ(target.At(0, 0), Bgr(255, 127, 0));
  EXPECT_EQ(target.At(1, 0), Bgr(0, 128, 255));
  EXPECT_EQ(target.At(2, 0), Bgr(255, 255, 255));
  EXPECT_EQ(target.At(3, 0), 0u);
  ICONINFO out{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &out));
  EXPECT_EQ(out.hbmColor, 0u);
  BITMAP bm{};
  GetObject(out.hbmMask, sizeof(bm), &bm);
  // The mask comes back with both halves, so its height is 2 although the icon is one row high.
  EXPECT_EQ(bm.bmHeight, 2);
  DeleteObject(out.hbmMask);
}

TEST(Icon, BitmapsAreCopiedInAndOut) {
  TestIcon t;
  // The caller's bitmaps can change or go without touching the icon.
  t.colour.bits[0] = 0x77;
  ICONINFO out{};
  ASSERT_TRUE(GetIconInfo(t.icon.get(), &out));
  EXPECT_EQ(out.fIcon, TRUE);
  EXPECT_EQ(out.xHotspot, 2u);
  EXPECT_NE(out.hbmMask, t.mask.get());
  EXPECT_NE(out.hbmColor, t.colour.bitmap);
  DIBSECTION ds{};
  // The colour copy is a DIB section, so its pixels can be read directly through bmBits.
  ASSERT_EQ(GetObject(out.hbmColor, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
  EXPECT_EQ(static_cast<uint8_t*>(ds.dsBm.bmBits)[0], 0x00) << "the icon kept its own copy";
  // The copies given out are the caller's: deleting them leaves the icon whole.
  EXPECT_TRUE(DeleteObject(out.hbmMask));
  EXPECT_TRUE(DeleteObject(out.hbmColor));
  ICONINFO again{};
  ASSERT_TRUE(GetIconInfo(t.icon.get(), &again));
  EXPECT_NE(again.hbmColor, 0u);
  DeleteObject(again.hbmMask);
  DeleteObject(again.hbmColor);
}

TEST(Icon, StaleAndWrongHandlesAreRefused) {
  const gdi::ScopedObject mask(CreateBitmap(4, 4, 1, 1, nullptr));
  const Dib wrong_size = MakeDib(4, 3, 24);
  const gdi::ScopedObject wrong_size_bitmap(wrong_size.bitmap);
  // The mask is 4x4 and the colour bitmap 4x3. A colour icon needs equal sizes, so creation fails.
  const ICONINFO bad{TRUE, 0, 0, mask.get(), wrong_size.bitmap};
  EXPECT_EQ(CreateIconIndirect(&bad), 0u);
  const ICONINFO no_mask{TRUE, 0, 0, 0, wrong_size.bitmap};
  EXPECT_EQ(CreateIconIndirect(&no_mask), 0u);

  const ICONINFO info{TRUE, 0, 0, mask.get(), 0};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, 0u);
  EXPECT_FALSE(DeleteObject(icon)) << "icons are destroyed, not deleted";
  // The icon is still alive at this point: type 0 means it is not a drawing object, not that it is
  // gone.
  EXPECT_EQ(GetObjectType(icon), 0u);
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  EXPECT_EQ(SelectObject(dc.get(), icon), 0u);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call made the handle stale, so a second destroy fails instead of hitting another
  // icon.
  EXPECT_FALSE(DestroyIcon(icon));
  ICONINFO out{};
  EXPECT_FALSE(GetIconInfo(icon, &out));
  EXPECT_FALSE(DrawIcon(dc.get(), 0, 0, icon));
  EXPECT_FALSE(DestroyIcon(mask.get())) << "a bitmap is not an icon";
}

TEST(Icon, RecordingDcLogsIconDrawing) {
  TestIcon t;
  const Dib dib = MakeDib(8, 8, 24);
  const gdi::ScopedObject bitmap(dib.bitmap);
  const gdi::ScopedDC owned_dc(CreateRecordingDC());
  const HDC dc = owned_dc.get();
  SelectObject(dc, dib.bitmap);
  // Empties the log so that selecting the bitmap cannot be counted among the calls.
  ClearRecordedCalls(dc);
  DrawIcon(dc, 1, 2, t.icon.get());
  DrawIconEx(dc, 3, 4, t.icon.get(), 8, 8, 0, 0, DI_MASK);
  const std::vector<RecordedCall> calls = GetRecordedCalls(dc);
  // Two calls give exactly two entries, so the drawing steps behind an icon are not logged on
  // their own.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "DrawIcon");
  EXPECT_EQ(calls[0].args, (std::vector<int32_t>{1, 2, static_cast<int32_t>(t.icon.get())}));
  EXPECT_EQ(calls[1].function, "DrawIconEx");
  // Position, icon, size and flags are logged; the two zeros passed for the frame step and the
  // brush are not.
  EXPECT_EQ(calls[1].args,
            (std::vector<int32_t>{3, 4, static_cast<int32_t>(t.icon.get()), 8, 8, static_cast<int32_t>(DI_MASK)}));
  // The first icon's red pixel lands at (1,2), and the second icon starts at (3,4) and cannot
  // cover it.
  EXPECT_EQ(dib.At(1, 2), Bgr(255, 0, 0)) << "the recording DC still draws";
}
