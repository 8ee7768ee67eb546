// Describing and freeing a picture's handle through the drawing layer.
#include "picture_handle.h"

#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/metafile.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace vlr_stdole {
namespace {

std::optional<DescribedHandle> DescribeBitmap(HBITMAP bitmap, OLE_HANDLE handle) {
  BITMAP info{};
  if (GetObject(bitmap, sizeof info, &info) == 0) return std::nullopt;
  return DescribedHandle{handle, PixelsToHimetric(info.bmWidth), PixelsToHimetric(info.bmHeight)};
}

// The icon's size is its colour image's; the two bitmaps GetIconInfo makes
// are ours to delete whatever happens.
std::optional<DescribedHandle> DescribeIcon(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return std::nullopt;
  const gdi::ScopedObject color(info.hbmColor);
  const gdi::ScopedObject mask(info.hbmMask);
  return color ? DescribeBitmap(color.get(), icon) : std::nullopt;
}

// The frame is in 0.01 mm, which is HIMETRIC; its size is the distance
// between its corners, and a frame wider than 32 bits is not described.
std::optional<DescribedHandle> DescribeEnhMetafile(HENHMETAFILE metafile) {
  const UINT size = GetEnhMetaFileHeader(metafile, 0, nullptr);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> buffer(std::max<size_t>(size, sizeof(ENHMETAHEADER)));
  if (!GetEnhMetaFileHeader(metafile, static_cast<UINT>(buffer.size()),
                            reinterpret_cast<ENHMETAHEADER*>(buffer.data())))
    return std::nullopt;
  ENHMETAHEADER header;
  std::memcpy(&header, buffer.data(), sizeof header);
  const int64_t width = std::llabs(int64_t{header.rclFrame.left} - header.rclFrame.right);
  const int64_t height = std::llabs(int64_t{header.rclFrame.top} - header.rclFrame.bottom);
  constexpr int64_t kMax = std::numeric_limits<LONG>::max();
  if (width > kMax || height > kMax) return std::nullopt;
  return DescribedHandle{metafile, static_cast<LONG>(width), static_cast<LONG>(height)};
}

}  // namespace

std::optional<DescribedHandle> DescribeHandle(const PICTDESC& desc) {
  switch (static_cast<SHORT>(desc.picType)) {
    case PICTYPE_BITMAP: return DescribeBitmap(desc.bmp.hbitmap, desc.bmp.hbitmap);
    case PICTYPE_METAFILE: return DescribedHandle{desc.wmf.hmeta, desc.wmf.xExt, desc.wmf.yExt};
    case PICTYPE_ICON: return DescribeIcon(desc.icon.hicon);
    case PICTYPE_ENHMETAFILE: return DescribeEnhMetafile(desc.emf.hemf);
    default: return std::nullopt;
  }
}

void FreeHandle(SHORT type, OLE_HANDLE handle) {
  struct Freer {
    SHORT type;
    BOOL (*free)(uint32_t handle);
  };
  static constexpr Freer kFreers[] = {
      {PICTYPE_BITMAP, DeleteObject},
      {PICTYPE_METAFILE, DeleteMetaFile},
      {PICTYPE_ICON, DestroyIcon},
      {PICTYPE_ENHMETAFILE, DeleteEnhMetaFile},
  };
  for (const Freer& freer : kFreers)
    if (freer.type == type) freer.free(handle);
}

}  // namespace vlr_stdole
