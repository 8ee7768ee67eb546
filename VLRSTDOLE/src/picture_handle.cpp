// Describing and freeing a picture's handle through the drawing layer.
#include "picture_handle.h"

#include <gdi/bitmap.h>
#include <gdi/objects.h>

namespace vlr_stdole {

std::optional<DescribedHandle> DescribeHandle(const PICTDESC& desc) {
  switch (static_cast<SHORT>(desc.picType)) {
    case PICTYPE_BITMAP: {
      BITMAP info{};
      if (GetObject(desc.bmp.hbitmap, sizeof info, &info) == 0) return std::nullopt;
      return DescribedHandle{desc.bmp.hbitmap, PixelsToHimetric(info.bmWidth), PixelsToHimetric(info.bmHeight)};
    }
    case PICTYPE_METAFILE:
      return DescribedHandle{desc.wmf.hmeta, desc.wmf.xExt, desc.wmf.yExt};
    default:
      return std::nullopt;
  }
}

void FreeHandle(SHORT type, OLE_HANDLE handle) {
  if (type == PICTYPE_BITMAP) DeleteObject(handle);
}

}  // namespace vlr_stdole
