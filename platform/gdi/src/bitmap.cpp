/*
 * Creates bitmaps and reads or changes the colour table of the one selected into a DC. The three
 * creation calls check depth and size first, then build a shared Bitmap and pass it to AddBitmap,
 * which enters it in the handle table. The colour table calls reach the bitmap through a DC, so a
 * DIB section must be selected before they can work, and they hold the DC's lock throughout.
 */
#include <gdi/bitmap.h>

#include "dc_impl.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace gdi;

namespace {

constexpr int kScreenBpp = 32;
// Larger bitmaps are refused rather than risking overflow of sizes and offsets.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 30;

// A negative height, which marks a top-down DIB, is refused along with zero. Rows are padded to 4
// bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
bool ValidSize(int width, int height, int bpp) {
  if (width <= 0 || height <= 0) return false;
  const int64_t stride = ((int64_t{width} * bpp + 31) / 32) * 4;
  return stride * height <= kMaxBitmapBytes;
}

bool KnownDepth(int bpp) {
  switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

HBITMAP AddBitmap(std::shared_ptr<Bitmap> bitmap, void** bits) {
  // Taken before the move below, which leaves `bitmap` empty; the pixel storage itself stays where
  // it is.
  void* data = bitmap->bits.data();
  const HBITMAP handle = Add(std::move(bitmap));
  if (bits) *bits = handle ? data : nullptr;
  return handle;
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB || !KnownDepth(bpp) ||
      !ValidSize(h.biWidth, h.biHeight, bpp))
    return 0;
  std::vector<RGBQUAD> colors;
  if (bpp <= 8) {
    const DWORD full = 1u << bpp;
    const DWORD used = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    // The table starts biSize bytes in, so longer header versions work too. The caller must supply
    // all `used` entries.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    colors.assign(table, table + used);
  }
  return AddBitmap(std::make_shared<Bitmap>(h.biWidth, h.biHeight, bpp, true, std::move(colors)), bits);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 32)) return 0;
  const int bpp = static_cast<int>(bits_per_pixel);
  if (!ValidSize(width, height, bpp)) return 0;
  auto bitmap =
      std::make_shared<Bitmap>(width, height, bpp, false, bpp == 1 ? MonochromeColors() : std::vector<RGBQUAD>{});
  if (bits) {
    // The caller's rows are top-down and padded to 2 bytes.
    const size_t source_stride = static_cast<size_t>(((int64_t{width} * bpp + 15) / 16) * 2);
    // Only the bytes holding pixels are copied, as the two paddings differ: 17 monochrome pixels
    // take 3 bytes, in a source row of 4.
    const size_t row_bytes = static_cast<size_t>((int64_t{width} * bpp + 7) / 8);
    const Surface s = bitmap->View();
    for (int y = 0; y < height; ++y)
      std::memcpy(s.Row(y), static_cast<const uint8_t*>(bits) + source_stride * static_cast<size_t>(y), row_bytes);
  }
  return AddBitmap(std::move(bitmap), nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  int bpp = kScreenBpp;
  bool dib = false;
  std::vector<RGBQUAD> colors;
  if (dc) {
    DcLock lock(dc);
    if (!lock) return 0;
    const Bitmap& current = *lock->bitmap;
    bpp = current.bpp;
    dib = current.dib;
    // Copied under the lock, so the new bitmap keeps its own table when the selected one's changes
    // later.
    colors = current.colors;
  }
  if (!ValidSize(width, height, bpp)) return 0;
  return AddBitmap(std::make_shared<Bitmap>(width, height, bpp, dib, std::move(colors)), nullptr);
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  DcLock lock(dc);
  if (!lock || !colors) return 0;
  const std::vector<RGBQUAD>& table = lock->bitmap->colors;
  if (!lock->bitmap->dib || start >= table.size()) return 0;
  // `start` is below the table size here, so the subtraction cannot wrap: 256 entries from 250
  // leave at most 6.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(table.size()) - start);
  std::copy_n(table.begin() + start, n, colors);
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  DcLock lock(dc);
  if (!lock || !colors) return 0;
  std::vector<RGBQUAD>& table = lock->bitmap->colors;
  if (!lock->bitmap->dib || start >= table.size()) return 0;
  const UINT n = std::min<UINT>(count, static_cast<UINT>(table.size()) - start);
  // Only the table changes; the stored pixel indices stay and take on the new colours.
  std::copy_n(colors, n, table.begin() + start);
  return n;
}

BOOL GdiFlush() { return TRUE; }
