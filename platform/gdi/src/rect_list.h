// Sets of pixels as lists of rectangles in y-x bands: rectangles sorted by
// top then left, rectangles of one band share top and bottom and do not touch,
// and no two adjacent bands could merge. Right and bottom edges are excluded.
#pragma once

#include <gdi/types.h>

#include <vector>

namespace gdi {

using RectList = std::vector<RECT>;

RectList RectListOf(LONG left, LONG top, LONG right, LONG bottom);  // empty when the rectangle is
// mode is RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF.
RectList CombineRectLists(const RectList& a, const RectList& b, int mode);
RectList OffsetRectList(const RectList& rects, int64_t dx, int64_t dy);
RECT BoundsOf(const RectList& rects);     // all zero when empty
int ComplexityOf(const RectList& rects);  // NULLREGION, SIMPLEREGION or COMPLEXREGION
bool RectListContains(const RectList& rects, int64_t x, int64_t y);
LONG ClampToLong(int64_t v);

}  // namespace gdi
