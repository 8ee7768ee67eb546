// The drawing handles a picture can hold, by picture type: whether the
// drawing layer can describe a handle (and so give its size), and how an
// owned handle is freed.
#pragma once

#include <ole/picture.h>

#include <optional>

namespace vlr_stdole {

struct DescribedHandle {
  OLE_HANDLE handle = 0;
  LONG width = 0;   // HIMETRIC
  LONG height = 0;  // HIMETRIC
};

// The handle of `desc` (whose picType is a bitmap, metafile, icon or enhanced
// metafile) with its size, or nullopt when the drawing layer cannot describe
// it: a stale or unknown handle, a monochrome icon (no colour image to take
// the size from), or an enhanced metafile whose frame is wider than 32 bits.
// A metafile's handle is taken as given, with the description's extents.
std::optional<DescribedHandle> DescribeHandle(const PICTDESC& desc);

// Frees an owned handle of picture type `type`; none and uninitialised free nothing.
void FreeHandle(SHORT type, OLE_HANDLE handle);

}  // namespace vlr_stdole
