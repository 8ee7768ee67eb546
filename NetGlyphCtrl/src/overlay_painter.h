// One drawing pass over every visible overlay object: shapes from the bottom
// of their order to the top, then icons, then the shapes' labels, then the
// icons' labels, so that labels stay readable above everything. Objects
// outside the view are skipped before any drawing object is made; the device
// context's background mode and colours are as before when the pass ends.
//
// The screen pass draws on the map through the map's own conversions and
// records where each label went, for hit testing. A device pass (printing)
// draws through its own mapping, scales icons, offsets and label fonts by the
// device's factors, and leaves the screen's label boxes alone.
#pragma once

#include "object_store.h"
#include "position_mapper.h"

#include <gdi/types.h>

namespace net_glyph {

struct OverlayPass {
  PositionMapper* mapper = nullptr;  // positions and pixels of this pass
  // The screen's conversions, for the one margin that is taken on the screen.
  PositionMapper* screen_mapper = nullptr;
  PositionBox view;
  int32_t real_scale = 0;
  int32_t reference_scale = 0;  // of automatic line widths
  HFONT font = 0;               // the label font, 0 for the device context's own
  double fx = 1.0;              // device pixels per screen pixel
  double fy = 1.0;
  bool device = false;
};

void PaintOverlay(HDC dc, const OverlayPass& pass, ShapeStore& shapes, IconStore& icons);

// Where a label's text goes: the rectangle of its lines, `cx` x `cy`, placed by
// its position code around the anchor pixel and moved by (dx, dy).
RECT LabelRect(POINT anchor, int label_point, SIZE extent, int dx, int dy);

}  // namespace net_glyph
