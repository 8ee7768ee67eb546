/*
 * Turns cursor and icon handles into Qt cursors and images. A predefined cursor maps straight to a
 * Qt shape; any other handle is drawn twice through GDI, once for its mask and once for its image,
 * and the two pixel arrays are merged into one ARGB picture. A cursor that yields no picture
 * becomes the arrow.
 */
#include "qt_cursor.h"

#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <user/cursor.h>

#include <QBitmap>
#include <QImage>
#include <QPixmap>

#include <map>
#include <vector>

namespace user {
namespace {

Qt::CursorShape PredefinedShape(WORD id) {
  static const std::map<WORD, Qt::CursorShape> kShapes{
      {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},        {32514, Qt::WaitCursor},
      {32515, Qt::CrossCursor},     {32642, Qt::SizeFDiagCursor},    {32643, Qt::SizeBDiagCursor},
      {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},      {32646, Qt::SizeAllCursor},
      {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
  };
  auto it = kShapes.find(id);
  return it == kShapes.end() ? Qt::ArrowCursor : it->second;
}

// One part of the icon (DI_MASK or DI_IMAGE) drawn alone on a 32-bit
// section; its pixels, top row first.
std::vector<uint32_t> IconPart(HICON icon, int width, int height, UINT part) {
  BITMAPINFO info{};
  // A positive height makes the section bottom-up. At 32 bits a pixel its rows need no padding, so
  // row y starts at y * width.
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::ScopedObject section(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  if (!bits || !dc.get()) return {};
  // Declared last and so destroyed first, before the DC and the section it refers to.
  const gdi::ScopedSelection selected(dc.get(), section.get());
  DrawIconEx(dc.get(), 0, 0, icon, width, height, 0, 0, part);
  const auto* rows = static_cast<const uint32_t*>(bits);  // bottom-up
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The last stored row is the top one: for a height of 16, row 15 is copied first and row 0 last.
  for (int y = height - 1; y >= 0; --y) {
    const uint32_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(width);
    pixels.insert(pixels.end(), row, row + width);
  }
  return pixels;
}

}  // namespace

QImage QtImageOfIcon(HICON icon, POINT* hot_spot) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  const gdi::ScopedObject mask(info.hbmMask), colour(info.hbmColor);
  if (hot_spot) *hot_spot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
  BITMAP mask_bitmap{};
  GetObject(info.hbmMask, sizeof mask_bitmap, &mask_bitmap);
  const int width = mask_bitmap.bmWidth;
  // Without a colour bitmap the mask bitmap holds the mask with the image below it, so one of 32 x
  // 64 describes a 32 x 32 icon.
  const int height = info.hbmColor ? mask_bitmap.bmHeight : mask_bitmap.bmHeight / 2;
  if (width <= 0 || height <= 0) return {};
  const std::vector<uint32_t> and_mask = IconPart(icon, width, height, DI_MASK);
  const std::vector<uint32_t> image = IconPart(icon, width, height, DI_IMAGE);
  if (and_mask.empty() || image.empty()) return {};
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      // Only the low 24 bits are looked at; alpha comes from the mask alone. An opaque pixel of
      // 0x123456 becomes 0xFF123456, and a see-through one over black becomes 0.
      const bool see_through = (and_mask[i] & 0xFFFFFF) != 0;
      const uint32_t rgb = image[i] & 0xFFFFFF;
      // Where the mask lets the screen through, a non-black image inverts
      // it; a picture cannot invert, so those pixels show black.
      row[x] = !see_through ? 0xFF000000u | rgb : rgb ? 0xFF000000u : 0u;
    }
  }
  return picture;
}

QCursor QtCursorOf(HCURSOR cursor) {
  // An id of 0 means the cursor is not a predefined one and has to be drawn.
  if (const WORD id = PredefinedCursorId(cursor)) return QCursor(PredefinedShape(id));
  POINT hot_spot{};
  const QImage picture = QtImageOfIcon(cursor, &hot_spot);
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(picture), static_cast<int>(hot_spot.x), static_cast<int>(hot_spot.y));
}

}  // namespace user
