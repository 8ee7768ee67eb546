// Memory and surface DCs: the state of a new DC, selection, saved states, origins and clipping.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace gdi_test;

TEST(MemoryDc, NewDcHasTheDefaultState) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  ASSERT_NE(dc.get(), 0u);
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
  EXPECT_EQ(GetBkColor(dc.get()), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 0));
  EXPECT_EQ(GetROP2(dc.get()), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(dc.get()), ALTERNATE);
  EXPECT_EQ(GetMapMode(dc.get()), MM_TEXT);
  // Starting from 7,7 shows that the call really writes the origin, since an untouched struct
  // would not read as zero.
  POINT origin{7, 7};
  ASSERT_TRUE(GetViewportOrgEx(dc.get(), &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  ASSERT_TRUE(GetWindowOrgEx(dc.get(), &origin));
  EXPECT_EQ(origin.x, 0);
  BITMAP bm{};
  // GetObject returns the number of bytes it filled in, so comparing with sizeof(BITMAP) proves
  // the handle is a bitmap before its fields are read.
  ASSERT_EQ(GetObject(GetCurrentObject(dc.get(), OBJ_BITMAP), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc.get(), BITSPIXEL), 32) << "the screen's depth, not the bitmap's";
}

TEST(MemoryDc, SelectObjectReturnsThePreviousObjectOfTheSameKind) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, 2, RGB(255, 0, 0)));
  const gdi::ScopedObject brush(CreateSolidBrush(RGB(0, 255, 0)));
  EXPECT_EQ(SelectObject(dc.get(), pen.get()), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc.get(), brush.get()), GetStockObject(WHITE_BRUSH));
  // Selecting the stock pen and brush returns the test's own and takes them out of the DC. Locals
  // are destroyed in reverse order, so both scoped objects go before dc does.
  EXPECT_EQ(SelectObject(dc.get(), GetStockObject(NULL_PEN)), pen.get());
  EXPECT_EQ(SelectObject(dc.get(), GetStockObject(BLACK_BRUSH)), brush.get());
  EXPECT_EQ(SetBkMode(dc.get(), TRANSPARENT), OPAQUE);
  // Zero reports failure, as 77 is not a background mode. A successful call returns the previous
  // mode, as the line above shows.
  EXPECT_EQ(SetBkMode(dc.get(), 77), 0);
  EXPECT_EQ(SetBkColor(dc.get(), RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetTextColor(dc.get(), RGB(4, 5, 6)), RGB(0, 0, 0));
  EXPECT_EQ(SetROP2(dc.get(), R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(SetMapMode(dc.get(), 2 /* MM_LOMETRIC */), 0);
}

// A caller that selects a font and later puts back what it replaced leaves a
// valid font selected, even on a DC that never had one selected before.
TEST(MemoryDc, NewDcHoldsTheStockFontWhichSurvivesDeleteObject) {
  const HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(stock, 0u);
  EXPECT_EQ(GetObjectType(stock), OBJ_FONT);
  LOGFONT described{};
  ASSERT_EQ(GetObject(stock, sizeof described, &described), static_cast<int>(sizeof described));
  EXPECT_EQ(std::u16string(described.lfFaceName), u"MS PGothic");
  EXPECT_EQ(described.lfWeight, FW_NORMAL);

  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  LOGFONT log{};
  // A negative height asks for a character height of 20, where a positive one would mean the
  // height of the whole cell.
  log.lfHeight = -20;
  const HFONT font = CreateFontIndirect(&log);
  const HGDIOBJ replaced = SelectObject(dc.get(), font);
  EXPECT_EQ(replaced, stock);
  EXPECT_EQ(SelectObject(dc.get(), replaced), font);
  // The font is deleted only after the stock font is back in the DC, so the DC is not left with it
  // selected.
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), stock);
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects are never deleted";
  EXPECT_EQ(GetObjectType(stock), OBJ_FONT);
  // Text measures as in a font made from the stock font's description.
  SIZE stockExtent{}, madeExtent{};
  // The escape takes exactly four hex digits, so the A after it is a separate character and the
  // length is 2. The string mixes a Japanese and a Latin character. The DC still has the stock
  // font selected here.
  ASSERT_TRUE(GetTextExtentPoint32W(dc.get(), u"\u3042A", 2, &stockExtent));
  const gdi::ScopedObject made(CreateFontIndirect(&described));
  const gdi::ScopedSelection made_selected(dc.get(), made.get());
  ASSERT_TRUE(GetTextExtentPoint32W(dc.get(), u"\u3042A", 2, &madeExtent));
  EXPECT_EQ(stockExtent.cx, madeExtent.cx);
  EXPECT_EQ(stockExtent.cy, madeExtent.cy);
  EXPECT_EQ(GetStockObject(12), 0u) << "no stock object at this index";
}

TEST(MemoryDc, SelectedPenOutlivesItsHandle) {
  Canvas c(4, 1, 24);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(c.dc, pen);
  // The handle is deleted while the pen is still selected. The line below must come out red all
  // the same, so the DC cannot depend on the handle staying valid.
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(c.dc, 0, 0, nullptr);
  // LineTo leaves out its end point, so a line to x = 4 paints columns 0 to 3 and column 3 is the
  // last one that can be checked.
  LineTo(c.dc, 4, 0);
  EXPECT_EQ(c.At(3, 0), Bgr(255, 0, 0));
}

TEST(MemoryDc, BitmapIsSelectedIntoOneDcAtATime) {
  Dib dib = MakeDib(4, 4, 8);
  HDC first = CreateCompatibleDC(0);
  HDC second = CreateCompatibleDC(0);
  // The returned stock bitmap must be kept: selecting it again is how the section is released from
  // the first DC further down.
  HGDIOBJ stock = SelectObject(first, dib.bitmap);
  EXPECT_NE(stock, 0u);
  // Zero means the selection was refused, as the first DC still holds the bitmap. The same call
  // succeeds once the stock bitmap is back there.
  EXPECT_EQ(SelectObject(second, dib.bitmap), 0u);
  EXPECT_FALSE(DeleteObject(dib.bitmap)) << "a selected bitmap is not deleted";
  EXPECT_EQ(SelectObject(first, stock), dib.bitmap);
  EXPECT_NE(SelectObject(second, dib.bitmap), 0u);
  DeleteDC(second);  // deleting the DC lets the bitmap go
  EXPECT_TRUE(DeleteObject(dib.bitmap));
  DeleteDC(first);
}

TEST(MemoryDc, SaveAndRestoreState) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, RGB(9, 9, 9)));
  EXPECT_EQ(SaveDC(dc.get()), 1);
  SelectObject(dc.get(), pen.get());
  SetBkMode(dc.get(), TRANSPARENT);
  SetViewportOrgEx(dc.get(), 10, 20, nullptr);
  // With the origin at 10,20 this logical rectangle lies outside the 1x1 bitmap, so the clip is
  // empty until the first save is restored.
  IntersectClipRect(dc.get(), 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(dc.get()), 2);
  SetTextColor(dc.get(), RGB(1, 1, 1));
  SetROP2(dc.get(), R2_NOT);

  // A negative level counts back from the newest save. This undoes the text colour and raster mode
  // set after the second save but keeps the pen and background mode set before it.
  EXPECT_TRUE(RestoreDC(dc.get(), -1));  // the most recent save
  EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 0));
  EXPECT_EQ(GetROP2(dc.get()), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc.get()), TRANSPARENT);
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());

  // A positive level names the save itself, here the state before any change. Restoring it uses up
  // the saves, which is why every level tried at the end fails.
  EXPECT_TRUE(RestoreDC(dc.get(), 1));
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), GetStockObject(BLACK_PEN));
  POINT origin;
  GetViewportOrgEx(dc.get(), &origin);
  EXPECT_EQ(origin.x, 0);
  RECT box;
  EXPECT_EQ(GetClipBox(dc.get(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 1) << "the clip is the whole 1x1 bitmap again";

  for (int level : {0, 1, -1, 5}) EXPECT_FALSE(RestoreDC(dc.get(), level)) << level;
}

TEST(MemoryDc, OriginsMapLogicalToDevice) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  POINT previous;
  SetViewportOrgEx(dc.get(), 100, 50, &previous);
  EXPECT_EQ(previous.x, 0);
  SetWindowOrgEx(dc.get(), 10, 5, nullptr);
  POINT p[2] = {{0, 0}, {-20, 30}};
  ASSERT_TRUE(LPtoDP(dc.get(), p, 2));
  // Device = logical - window origin + viewport origin: 0 - 10 + 100 = 90 and 0 - 5 + 50 = 45. The
  // second point gives -20 - 10 + 100 = 70 and 30 - 5 + 50 = 75.
  EXPECT_EQ(p[0].x, 90);
  EXPECT_EQ(p[0].y, 45);
  EXPECT_EQ(p[1].x, 70);
  EXPECT_EQ(p[1].y, 75);
}

TEST(MemoryDc, ClipRegionIsInDeviceCoordinates) {
  Canvas c(100, 100, 8, {Quad(0, 0, 0), Quad(255, 255, 255)});
  SetViewportOrgEx(c.dc, 10, 10, nullptr);
  const gdi::ScopedObject region(CreateRectRgn(20, 20, 40, 40));
  // The viewport origin does not shift a selected region: it covers device pixels 20 to 39.
  // IntersectClipRect further down takes logical coordinates instead.
  EXPECT_EQ(SelectClipRgn(c.dc, region.get()), SIMPLEREGION);
  // The DC keeps a copy: changing the region.get() afterwards changes nothing.
  OffsetRgn(region.get(), 50, 50);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);  // logical = device - viewport origin
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(IntersectClipRect(c.dc, 15, 0, 100, 100), SIMPLEREGION);  // logical 15 = device 25
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.left, 15);
  EXPECT_EQ(box.right, 30);
  // In logical units this is the whole 100x100 canvas, so only the clip, device columns 25 to 39
  // and rows 20 to 39, limits what is painted.
  RECT all{-10, -10, 90, 90};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(c.At(25, 20), 1u) << "white is entry 1";
  EXPECT_EQ(c.At(24, 20), 0u);
  EXPECT_EQ(c.At(39, 39), 1u);
  EXPECT_EQ(c.At(40, 39), 0u);
  EXPECT_EQ(IntersectClipRect(c.dc, 500, 500, 600, 600), NULLREGION);
  // A null region removes the clip altogether, so the box is the full surface again, shifted by
  // the viewport origin.
  EXPECT_EQ(SelectClipRgn(c.dc, 0), SIMPLEREGION);
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.left, -10);
  EXPECT_EQ(box.right, 90);
}

// A surface DC whose device origin lies inside the surface: its clip region
// and brush origin count from that origin, and it never draws outside the
// visible part it was made with.
TEST(SurfaceDc, DeviceOriginAndVisiblePartBoundTheClipRegion) {
  const Dib dib = MakeDib(16, 16, 8, GreyRamp());
  const gdi::ScopedObject bitmap(dib.bitmap);
  const gdi::ScopedObject visible(CreateRectRgn(4, 4, 12, 12));
  const gdi::ScopedDC dc(CreateSurfaceDC(dib.bitmap, POINT{4, 4}, visible.get()));
  ASSERT_NE(dc.get(), 0u);
  const gdi::ScopedObject region(CreateRectRgn(2, 0, 100, 100));
  // The region starts at device 2, which is surface column 6. The visible part ends at surface 12,
  // which is device 8, so the clip box runs from 2 to 8.
  SelectClipRgn(dc.get(), region.get());
  RECT box{};
  GetClipBox(dc.get(), &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 8);
  const gdi::ScopedObject grey(CreateSolidBrush(RGB(100, 100, 100)));
  RECT all{-100, -100, 100, 100};
  FillRect(dc.get(), &all, static_cast<HBRUSH>(grey.get()));

  // Without a clip region the visible part still bounds drawing, so the hatch can now reach
  // surface columns 4 and 5 but nothing beyond 4 to 11.
  SelectClipRgn(dc.get(), 0);
  // In transparent mode the gaps between hatch lines keep the grey below them; opaque mode would
  // fill them with the background colour.
  SetBkMode(dc.get(), TRANSPARENT);
  const gdi::ScopedObject hatch(CreateHatchBrush(HS_VERTICAL, RGB(200, 200, 200)));
  RECT part{0, 0, 8, 8};
  FillRect(dc.get(), &part, static_cast<HBRUSH>(hatch.get()));

  struct Case {
    int x, y;  // on the surface
    uint32_t index;
  };
  // The hatch line falls on device column 4, which is surface column 8. Counted from the surface's
  // own corner it would fall on surface column 4, so the cases at 8,5 and 4,5 tell the two origins
  // apart.
  const Case cases[] = {
      {6, 4, 100}, {11, 11, 100}, {5, 4, 0}, {6, 3, 0},  {12, 11, 0},
      {8, 5, 200}, {9, 5, 100},   {4, 5, 0}, {8, 12, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dib.At(c.x, c.y), c.index) << c.x << "," << c.y;
}

// A printer's page: white, the size of the printable area, the printer's
// capabilities, and its bitmap and job gone with it.
TEST(PrinterPageDc, AnswersAsThePrinterAndOwnsItsPage) {
  gdi::PrinterPage a4;  // A4 at 300 dpi with 5 mm (59 pixels) unprintable on each side
  a4.width = 2480 - 2 * 59;
  a4.height = 3508 - 2 * 59;
  a4.physical_width = 2480;
  a4.physical_height = 3508;
  a4.offset_x = a4.offset_y = 59;
  bool deleted = false;
  // The callback captures deleted by reference, so the DC must be deleted before this test
  // returns. It is a plain handle because the deletion itself is checked below.
  const HDC dc = gdi::CreatePrinterPageDC(a4, [&] { deleted = true; });
  ASSERT_NE(dc, 0u);
  const struct {
    int index;
    int value;
  } caps[] = {
      {TECHNOLOGY, DT_RASPRINTER},
      {HORZRES, 2362},
      {VERTRES, 3390},
      {HORZSIZE, 200},
      {VERTSIZE, 287},
      {LOGPIXELSX, 300},
      {LOGPIXELSY, 300},
      {PHYSICALWIDTH, 2480},
      {PHYSICALHEIGHT, 3508},
      {PHYSICALOFFSETX, 59},
      {PHYSICALOFFSETY, 59},
  };
  for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  const HBITMAP page = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  DIBSECTION section{};
  ASSERT_EQ(GetObject(page, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 2362);
  EXPECT_EQ(section.dsBm.bmHeight, 3390);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
  const auto* bytes = static_cast<const uint8_t*>(section.dsBm.bmBits);
  // A row of 2362 pixels takes 7086 bytes, padded to a multiple of four as 7088, so the check
  // covers the padding as well.
  const size_t size = static_cast<size_t>(section.dsBm.bmWidthBytes) * 3390;
  EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0xFF; })) << "a white page";

  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(GetObjectType(page), 0u);  // the page went with its DC

  // A screen-like DC answers as a display, and empty pages are refused.
  const gdi::ScopedDC memory(CreateCompatibleDC(0));
  EXPECT_EQ(GetDeviceCaps(memory.get(), TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(memory.get(), HORZRES), 0);
  EXPECT_EQ(gdi::CreatePrinterPageDC(gdi::PrinterPage{}, nullptr), 0u);
}
