/*
 * Implements the region calls on top of the rectangle list functions. Each call finds its regions
 * by handle, reports an unknown one with its failure value, and otherwise reads or replaces the
 * list. Calls that change a region return the complexity of the new list.
 */
#include <gdi/dc.h>
#include <gdi/region.h>

#include "objects_impl.h"

#include <cstring>

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Add(std::make_shared<Region>(RectListOf(left, top, right, bottom)));
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  auto out = Find<Region>(destination);
  auto a = Find<Region>(source1);
  // The second source is not checked yet, because RGN_COPY ignores it.
  if (!out || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    out->rects = a->rects;
    return ComplexityOf(out->rects);
  }
  auto b = Find<Region>(source2);
  if (!b) return ERROR;
  // The result is built as a separate list before it is assigned, so the destination may also be a
  // source.
  out->rects = CombineRectLists(a->rects, b->rects, mode);
  return ComplexityOf(out->rects);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = Find<Region>(region);
  if (!r) return ERROR;
  r->rects = OffsetRectList(r->rects, dx, dy);
  return ComplexityOf(r->rects);
}

int GetRgnBox(HRGN region, RECT* box) {
  auto r = Find<Region>(region);
  if (!r || !box) return ERROR;
  *box = BoundsOf(r->rects);
  return ComplexityOf(r->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = Find<Region>(region);
  return r && RectListContains(r->rects, x, y) ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
  auto r = Find<Region>(region);
  if (!r) return 0;
  const size_t rect_bytes = r->rects.size() * sizeof(RECT);
  const auto needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rect_bytes);
  // A null or short buffer is left untouched and the needed size returned, so a caller can ask
  // first and allocate.
  if (!data || size < needed) return needed;
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(r->rects.size()),
                            static_cast<DWORD>(rect_bytes), BoundsOf(r->rects)};
  if (rect_bytes) std::memcpy(data->Buffer, r->rects.data(), rect_bytes);
  return needed;
}
