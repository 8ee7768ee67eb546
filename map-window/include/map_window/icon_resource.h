// An icon among a map window's resources: the file "<id>.ico" in its
// module's resource folder, read by the bounds-checked icon reader, at the
// image whose width is nearest to the size asked for. The icon lives as long
// as the object; a missing or unreadable file gives no icon.
#pragma once

#include <com/ptr.h>
#include <gdi/resource.h>
#include <ole/picture.h>

namespace map_window {

class IconResource {
 public:
  IconResource() = default;
  IconResource(HINSTANCE module, WORD id, int size);

  // 0 when it did not load.
  HICON get() const;

 private:
  com::ComPtr<IPicture> picture_;
};

}  // namespace map_window
