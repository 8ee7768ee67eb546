// Drawing the scale bar a layout describes, on screen and on the printed page.
#include <map_window/scale_bar.h>

#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <gdi/text.h>

#include <algorithm>
#include <utility>

namespace map_window {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr char16_t kScaleBarFace[] = u"ＭＳ Ｐゴシック";

}  // namespace

// Strokes the same L-shaped line twice, wide white and then narrow black, so the bar keeps a light
// edge over dark map colours. The label follows on an opaque white ground, and the previous DC
// settings are restored at the end.
void DrawScaleBar(HDC dc, const ScaleBarLayout& bar) {
  const POINT line[] = {{bar.corner_x, bar.tick_top}, {bar.corner_x, bar.corner_y}, {bar.end_x, bar.corner_y}};
  for (const auto& [width, colour] : {std::pair{bar.under_pen_width, kWhite}, std::pair{bar.over_pen_width, kBlack}}) {
    const gdi::ScopedObject pen(CreatePen(PS_SOLID, width, colour));
    const HGDIOBJ previous = SelectObject(dc, pen.get());
    Polyline(dc, line, 3);
    // The old pen goes back before ScopedObject deletes this one, as a GDI object must not be
    // deleted while selected.
    SelectObject(dc, previous);
  }

  LOGFONTW font{};
  font.lfHeight = bar.font_height;
  font.lfWeight = 400;
  font.lfCharSet = 128;
  // The copy includes the terminator.
  std::copy(std::begin(kScaleBarFace), std::end(kScaleBarFace), font.lfFaceName);
  const gdi::ScopedObject handle(CreateFontIndirectW(&font));
  const HGDIOBJ previous_font = SelectObject(dc, handle.get());
  const COLORREF previous_text = SetTextColor(dc, kBlack);
  const COLORREF previous_back = SetBkColor(dc, kWhite);
  const int previous_mode = SetBkMode(dc, OPAQUE);
  // Widening char by char is enough because the labels are plain ASCII, such as "500 m".
  const std::u16string label(bar.label.begin(), bar.label.end());
  SIZE extent{};
  // Measured after the font is selected, so the cell fits the text as drawn.
  GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &extent);
  RECT cell{bar.label_left, bar.label_top, bar.label_left + extent.cx, bar.label_top + extent.cy};
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &cell, DT_VCENTER | DT_CENTER);
  SetBkMode(dc, previous_mode);
  SetBkColor(dc, previous_back);
  SetTextColor(dc, previous_text);
  SelectObject(dc, previous_font);
}

}  // namespace map_window
