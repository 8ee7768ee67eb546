/*
 * Creates pens, brushes, bitmaps and the stock objects, and answers the calls that describe,
 * classify or delete an object by its handle. The creation functions check or trim their
 * arguments, then put a shared object in the handle table through Add and return its handle. The
 * stock set is built on first use and then shared by the stock getters, IsStock and DeleteObject.
 * Deletion looks the handle up first, because the object's type, its place in the stock set and
 * its selection into a DC decide the outcome.
 */
#include <gdi/dc.h>

#include "dc_impl.h"
#include "icon_impl.h"
#include "text_impl.h"

#include <array>
#include <string_view>

namespace gdi {

// Members are initialised in the order the struct declares them, so stride must stay declared
// before bits, whose size depends on it. The product is taken in size_t because stride * height
// could overflow an int.
Bitmap::Bitmap(int width, int height, int bpp, bool dib, std::vector<RGBQUAD> table)
    : Object(kType),
      width(width),
      height(height),
      bpp(bpp),
      stride(StrideFor(width, bpp)),
      dib(dib),
      colors(std::move(table)),
      bits(static_cast<size_t>(stride) * static_cast<size_t>(height)) {}

// A device bitmap 3 pixels wide at 24 bits reports (72 + 15) / 16 * 2 = 10 bytes a row and a null
// bits pointer.
int Bitmap::Describe(int size, void* buffer) const {
  BITMAP bm{};
  bm.bmWidth = width;
  bm.bmHeight = height;
  // A section reports its padded DIB rows; other bitmaps the 2-byte rows of device bitmaps.
  bm.bmWidthBytes = dib ? stride : static_cast<LONG>(((int64_t{width} * bpp + 15) / 16) * 2);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(bpp);
  bm.bmBits = dib ? const_cast<uint8_t*>(bits.data()) : nullptr;
  // Only a section with a buffer large enough for a whole DIBSECTION gets one; a null or shorter
  // buffer falls back to the BITMAP.
  if (!dib || !buffer || size < static_cast<int>(sizeof(DIBSECTION))) return CopyOut(bm, size, buffer);
  DIBSECTION ds{};
  ds.dsBm = bm;
  ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  ds.dsBmih.biWidth = width;
  ds.dsBmih.biHeight = height;
  ds.dsBmih.biPlanes = 1;
  ds.dsBmih.biBitCount = static_cast<WORD>(bpp);
  ds.dsBmih.biCompression = BI_RGB;
  ds.dsBmih.biSizeImage = static_cast<DWORD>(bits.size());
  ds.dsBmih.biClrUsed = static_cast<DWORD>(colors.size());
  return CopyOut(ds, size, buffer);
}

namespace {

// The array is indexed by the stock constants themselves. The bitmap is kept apart, so
// GetStockObject cannot return it.
struct StockObjects {
  std::array<HGDIOBJ, SYSTEM_FONT + 1> objects{};  // 0 for the indexes with no object
  HBITMAP bitmap = 0;
};

HBRUSH MakeBrush(UINT style, COLORREF color, uint64_t hatch) {
  return Add(std::make_shared<Brush>(LOGBRUSH{style, color, hatch}));
}

HPEN MakePen(UINT style, LONG width, COLORREF color) {
  return Add(std::make_shared<Pen>(LOGPEN{style, POINT{width, 0}, color}));
}

LOGFONTW SystemFontDescription() {
  LOGFONTW log{};
  log.lfWeight = FW_NORMAL;
  log.lfCharSet = DEFAULT_CHARSET;
  const std::u16string_view face = u"MS PGothic";
  // The copy writes no terminator; the zeroed structure supplies it.
  face.copy(log.lfFaceName, face.size());
  return log;
}

// Concurrent first callers wait for a single initialisation. Nothing called while the set is being
// built may call Stock or IsStock, as re-entering the initialisation is undefined.
const StockObjects& Stock() {
  // Plain handles: nothing to destroy at exit, and the objects stay in the table.
  static const StockObjects stock = [] {
    StockObjects s;
    s.objects[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0);
    s.objects[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192), 0);
    s.objects[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128), 0);
    s.objects[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64), 0);
    s.objects[BLACK_BRUSH] = MakeBrush(BS_SOLID, RGB(0, 0, 0), 0);
    s.objects[NULL_BRUSH] = MakeBrush(BS_NULL, 0, 0);
    s.objects[WHITE_PEN] = MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    s.objects[BLACK_PEN] = MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    s.objects[NULL_PEN] = MakePen(PS_NULL, 0, 0);
    s.objects[SYSTEM_FONT] = Add(std::make_shared<Font>(SystemFontDescription()));
    s.bitmap = Add(std::make_shared<Bitmap>(1, 1, 1, false, MonochromeColors()));
    return s;
  }();
  return stock;
}

}  // namespace

std::vector<RGBQUAD> MonochromeColors() { return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}; }

bool IsStock(HGDIOBJ object) {
  const StockObjects& s = Stock();
  if (object == s.bitmap) return true;
  // Indexes without an object hold 0, so without the first test a null handle would count as
  // stock.
  for (HGDIOBJ o : s.objects)
    if (o != 0 && o == object) return true;
  return false;
}

HBITMAP StockBitmap() { return Stock().bitmap; }

HFONT StockFont() { return Stock().objects[SYSTEM_FONT]; }

}  // namespace gdi

using namespace gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  // A negative width becomes 0, and the mask drops the top byte of the colour: 0x010000FF is
  // stored as 0x0000FF.
  return MakePen(static_cast<UINT>(style), width < 0 ? 0 : width, color & 0xFFFFFFu);
}

HBRUSH CreateSolidBrush(COLORREF color) { return MakeBrush(BS_SOLID, color & 0xFFFFFFu, 0); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  return MakeBrush(BS_HATCHED, color & 0xFFFFFFu, static_cast<uint64_t>(hatch));
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > SYSTEM_FONT) return 0;
  return Stock().objects[static_cast<size_t>(index)];
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = FindObject(object);
  // Memory DCs and icons can be found by handle too, but are refused here.
  if (!found || found->type == OBJ_MEMDC || found->type == kIconType) return FALSE;
  // This comes before the selection test, so a stock bitmap reports success even while a DC holds
  // it.
  if (IsStock(object)) return TRUE;
  if (found->type == OBJ_BITMAP && static_cast<Bitmap&>(*found).selected_in.load() != 0) return FALSE;
  return RemoveObject(object) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ object) {
  auto found = FindObject(object);
  // An icon handle gives 0, the same answer as an unknown handle.
  return found && found->type != kIconType ? found->type : 0;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
  auto found = FindObject(object);
  return found ? found->Describe(size, buffer) : 0;
}
