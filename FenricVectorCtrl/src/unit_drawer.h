// The drawing operations of a unit renderer, one renderer per map style. For
// one unit the caller runs Begin, DrawShapes of the unit, DrawLabels of each
// of the nine lists of the 3 x 3 block centred on it (each offset beside the
// unit), then End, which leaves the picture in the bitmap selected in the
// target DC.
#pragma once

#include <cstdint>

#include <gdi/types.h>

#include "unit_display_list.h"

namespace fenric_vector {

// The palette entry a unit's background is filled with, in every style.
inline int BackgroundEntry(bool city) { return city ? 71 : 8; }

// A renderer that draws into a device context (printing) instead of a unit
// picture: one unit covers width x height device pixels, twice that in each
// direction for data drawn at twice its scale.
struct DeviceUnit {
  int32_t width;
  int32_t height;
  bool double_size;
};

class UnitDrawer {
 public:
  virtual ~UnitDrawer() = default;

  // `target` holds the unit's 320 x 240, 24-bit picture; `real_scale` is the
  // scale the unit is drawn at; `city` is true for city data.
  virtual HRESULT Begin(HDC target, LONG real_scale, bool city) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT DrawShapes(const UnitDisplayList& list, int dx, int dy) = 0;
  virtual HRESULT DrawLabels(const UnitDisplayList& list, int dx, int dy) = 0;
  // The owner's 256 palette entries; kept by pointer, not copied.
  virtual HRESULT SetColorTable(const COLORREF* palette, int count) = 0;
};

}  // namespace fenric_vector
