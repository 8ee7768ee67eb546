// The icon object: private copies of its mask and colour image.
#pragma once

#include "objects_impl.h"

namespace gdi {

// Not a drawing object type: GetObjectType answers 0 and DeleteObject refuses it.
inline constexpr DWORD kIconType = 0x100;

struct Icon : Object {
  static constexpr DWORD kType = kIconType;
  Icon() : Object(kType) {}
  bool is_icon = true;
  POINT hotspot{0, 0};
  int width = 0;  // the icon's size; a monochrome icon's mask is twice as high
  int height = 0;
  std::shared_ptr<Bitmap> mask;
  std::shared_ptr<Bitmap> color;  // null for a monochrome icon
};

}  // namespace gdi
