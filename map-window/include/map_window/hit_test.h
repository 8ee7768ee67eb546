// Where a skinned map window is grabbed: the map area is client area, the
// sizing corner resizes, every other part of the skin moves the window (the
// window has no caption of its own). The cursor goes with the answer.
#pragma once

#include <gdi/types.h>
#include <user/message.h>

namespace map_window {

// Answers of WM_NCHITTEST used here.
inline constexpr LRESULT kHitClient = 1;        // HTCLIENT
inline constexpr LRESULT kHitCaption = 2;       // HTCAPTION
inline constexpr LRESULT kHitBottomRight = 17;  // HTBOTTOMRIGHT

enum class HitCursor {
  kUnchanged,  // leave the cursor as it is (a drag keeps its own)
  kBody,       // the window's hand over the map
  kArrow,
  kSizeNwse,
};

struct HitTest {
  LRESULT code;
  HitCursor cursor;
};

// `point` in client coordinates; `dragging` keeps the drag's cursor; a
// maximized window shows no sizing cursor.
HitTest ClassifyHit(POINT point, const RECT& body, const RECT& bottom_right, bool dragging, bool maximized);

}  // namespace map_window
