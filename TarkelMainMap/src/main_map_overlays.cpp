// What the main map draws over its units while the plot control paints: the
// frame of the sub map's view (while the sub map is shown), the scale bar and
// the centre mark. The clip to the map body set before the paint holds for
// them too.
#include <gdi/icon.h>
#include <map_window/scale_bar.h>
#include <map_window/view_frame.h>

#include <optional>

#include "main_map_window.h"

namespace tarkel_main_map {

HRESULT MainMapWindow::OnPainting(LONG hdc, LONG, LONG, LONG, LONG, LONG) {
  if (!HasMap()) return S_OK;
  const HDC dc = static_cast<HDC>(hdc);

  // The sub map's frame is worked out first and outlined last, over the rest.
  std::optional<RECT> sub_map_frame;
  VARIANT_BOOL sub_map_shown = VARIANT_FALSE;
  if (command() && SUCCEEDED(command()->get_SubMapIndication(&sub_map_shown)) && sub_map_shown == VARIANT_TRUE) {
    com::ComPtr<IUnknown> sub_map;
    command()->get_TarkelSubMap(sub_map.GetAddressOf());
    if (auto framed = com::QueryTo<ITarkelMapWindow>(sub_map.Get()))
      sub_map_frame = map_window::ViewFrameRect(framed.Get(), this, map_window::FrameCentre::kOnDrawingMap);
  }

  const RECT body = BodyRect();
  if (display_.scale_bar) {
    LONG latitude = 0, real_scale = 0;
    engine_.plot->get_Latitude(&latitude);
    engine_.plot->get_RealScale(&real_scale);
    if (const auto bar = map_window::LayOutScaleBar(latitude, real_scale, body, body))
      map_window::DrawScaleBar(dc, *bar);
  }
  if (display_.center_mark) {
    // The halves meet on the body's centre.
    const LONG cx = body.left + (body.right - body.left) / 2, cy = body.top + (body.bottom - body.top) / 2;
    const int top = cy - kCentreMarkSize / 2;
    if (const HICON left = centre_mark_left_.get())
      DrawIconEx(dc, cx - kCentreMarkSize, top, left, 0, 0, 0, 0, DI_NORMAL);
    if (const HICON right = centre_mark_right_.get()) DrawIconEx(dc, cx, top, right, 0, 0, 0, 0, DI_NORMAL);
  }
  if (sub_map_frame) map_window::DrawViewFrame(dc, *sub_map_frame);
  return S_OK;
}

}  // namespace tarkel_main_map
