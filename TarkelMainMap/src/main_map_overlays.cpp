// What the main map draws over its units while the plot control paints: the
// frame of the sub map's view (while the sub map is shown) and the scale
// bar. The clip to the map body set before the paint holds for them too.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <map_window/scale_bar.h>
#include <map_window/view_frame.h>

#include <algorithm>

#include "main_map_window.h"

namespace tarkel_main_map {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr char16_t kScaleBarFace[] = u"ＭＳ Ｐゴシック";

// The bar twice (a wide white line under a narrow black one) and its length
// in black on white beside it; the DC is left as it was.
void DrawScaleBar(HDC dc, const map_window::ScaleBarLayout& bar) {
  const POINT line[] = {{bar.corner_x, bar.tick_top}, {bar.corner_x, bar.corner_y}, {bar.end_x, bar.corner_y}};
  for (const auto& [width, colour] : {std::pair{bar.under_pen_width, kWhite}, std::pair{bar.over_pen_width, kBlack}}) {
    const gdi::ScopedObject pen(CreatePen(PS_SOLID, width, colour));
    const HGDIOBJ previous = SelectObject(dc, pen.get());
    Polyline(dc, line, 3);
    SelectObject(dc, previous);
  }

  LOGFONTW font{};
  font.lfHeight = bar.font_height;
  font.lfWeight = 400;
  font.lfCharSet = 128;
  std::copy(std::begin(kScaleBarFace), std::end(kScaleBarFace), font.lfFaceName);
  const gdi::ScopedObject handle(CreateFontIndirectW(&font));
  const HGDIOBJ previous_font = SelectObject(dc, handle.get());
  const COLORREF previous_text = SetTextColor(dc, kBlack);
  const COLORREF previous_back = SetBkColor(dc, kWhite);
  const int previous_mode = SetBkMode(dc, OPAQUE);
  const std::u16string label(bar.label.begin(), bar.label.end());
  SIZE extent{};
  GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &extent);
  RECT cell{bar.label_left, bar.label_top, bar.label_left + extent.cx, bar.label_top + extent.cy};
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &cell, DT_VCENTER | DT_CENTER);
  SetBkMode(dc, previous_mode);
  SetBkColor(dc, previous_back);
  SetTextColor(dc, previous_text);
  SelectObject(dc, previous_font);
}

}  // namespace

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
    if (const auto bar = map_window::LayOutScaleBar(latitude, real_scale, body, body)) DrawScaleBar(dc, *bar);
  }
  if (sub_map_frame) map_window::DrawViewFrame(dc, *sub_map_frame);
  return S_OK;
}

}  // namespace tarkel_main_map
