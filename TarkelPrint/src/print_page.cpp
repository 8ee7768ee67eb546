/*
 * Draws the prepared page content onto a printer DC. DrawPage sets the viewport origin and works
 * through the parts from headers to footers; each text selects its own font and puts the old one
 * back. Two coordinate systems are in play: lines and texts are relative to the page origin, while
 * the map component and the clip region get the same rectangle moved into device pixels. The
 * origin is therefore set again after the map has been drawn.
 */
#include "print_page.h"

#include <com/object.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <map_window/scale_bar.h>
#include <ole/muldiv.h>

#include <algorithm>

namespace tarkel_print {
namespace {

constexpr char16_t kTextFace[] = u"ＭＳ Ｐ明朝";
// Indexed in step with the left, centre and right texts that follow kHeaderLeft and kFooterLeft.
constexpr UINT kAlignments[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};

// The page's 10-point font for one text, and its line height.
class TextFont {
 public:
  explicit TextFont(HDC dc) : dc_(dc) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading: at 600 dots per
    // inch, 10 * 600 / 72 gives -83.
    font.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = 400;
    font.lfCharSet = 128;
    std::copy(std::begin(kTextFace), std::end(kTextFace), font.lfFaceName);
    font_.reset(CreateFontIndirectW(&font));
    previous_ = SelectObject(dc, font_.get());
    // Measured after the font is selected, since the metrics describe the DC's current font.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    height_ = metrics.tmHeight;
  }
  // Runs before font_ is destroyed, so the font is no longer selected when it is deleted.
  ~TextFont() { SelectObject(dc_, previous_); }
  int height() const { return height_; }

 private:
  HDC dc_;
  gdi::ScopedObject font_;
  HGDIOBJ previous_ = 0;
  int height_ = 0;
};

// Texts are drawn as written: an '&' is printed, not taken as a mnemonic.
void DrawPageText(HDC dc, const std::u16string& text, RECT box, UINT alignment) {
  if (text.empty()) return;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, alignment | DT_NOPREFIX);
}

void DrawHeaderOrFooter(HDC dc, const PrintLayout& layout, const std::u16string& text, UINT alignment, bool header) {
  const TextFont font(dc);
  const int t = font.height();
  const RECT& p = layout.printable;
  // Both boxes lie by the printable rectangle, in the margins. With a line height of 100 the
  // header starts at -150, so one line ends at -50, above the map; the footer starts 33 below the
  // bottom edge and is cut off at 200.
  const RECT box = header ? RECT{p.left, p.top - (3 * t) / 2, p.right, p.bottom}
                          : RECT{p.left, p.bottom + t / 3, p.right, p.bottom + 2 * t};
  DrawPageText(dc, text, box, alignment);
}

void DrawRightsNotice(HDC dc, const PrintLayout& layout, const std::u16string& notice) {
  const TextFont font(dc);
  const int t = font.height();
  const RECT& p = layout.printable;
  // Inset by a third of a line from the top left corner of the printable area, which places the
  // notice over the map.
  DrawPageText(dc, notice, RECT{p.left + t / 3, p.top + t / 3, p.right, p.top + 2 * t}, DT_LEFT);
}

RECT Moved(const RECT& rect, POINT by) {
  return RECT{rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

// The callback of the map's prefetch; it holds the component while it lives.
class PrintProgressCallback : public com::Object<IVectorAreaDrawCallback> {
 public:
  PrintProgressCallback() { ++com::g_module_locks; }
  ~PrintProgressCallback() { --com::g_module_locks; }
  HRESULT OnProgress(LONG, LONG) override { return S_OK; }
};

// Needs both page.map and page.area, which the caller checks. The area is prefetched first and
// drawn afterwards.
void DrawMap(HDC dc, const PageContent& page, const RECT& device_rect) {
  const MapArea& a = *page.area;
  RECT view = device_rect;
  LONG result = 0;
  const com::ComPtr<PrintProgressCallback> callback = com::Make<PrintProgressCallback>();
  page.map->PrefetchArea(a.west, a.south, a.east, a.north, a.real_scale, &view, 10000, callback.Get(), &result);
  // The prefetch received a pointer to this rectangle and could have altered it, so drawing starts
  // from a fresh copy.
  view = device_rect;
  page.map->DrawArea(static_cast<LONG>(dc), a.west, a.south, a.east, a.north, a.real_scale, &view);
}

// Four one-pixel lines with the DC's current pen along the map's rectangle.
void DrawFrame(HDC dc, const RECT& r) {
  // LineTo leaves out its end point: the top line stops short of the right corner, and the right
  // line fills that pixel by starting there.
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right, r.top);
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.left, r.bottom);
  MoveToEx(dc, r.right, r.top, nullptr);
  LineTo(dc, r.right, r.bottom);
  MoveToEx(dc, r.left, r.bottom, nullptr);
  LineTo(dc, r.right, r.bottom);
}

// The bar laid out for the print: it grows from the screen view to the
// fitted rectangle, clipped to the map.
void DrawPrintScaleBar(HDC dc, const MapArea& area, const RECT& map_rect, const RECT& device_rect) {
  const int saved = SaveDC(dc);
  const gdi::ScopedObject clip(CreateRectRgn(device_rect.left, device_rect.top, device_rect.right, device_rect.bottom));
  // Clip regions are in device pixels, hence device_rect here but map_rect for the layout of the
  // bar. GDI keeps its own copy of the region.
  SelectClipRgn(dc, static_cast<HRGN>(clip.get()));
  if (const auto bar = map_window::LayOutScaleBar(area.centre_latitude, area.real_scale, map_rect, area.view))
    map_window::DrawScaleBar(dc, *bar);
  SelectClipRgn(dc, 0);
  RestoreDC(dc, saved);
}

}  // namespace

void DrawPage(HDC dc, const PageContent& page) {
  const PrintLayout& layout = page.layout;
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, layout.origin.x, layout.origin.y, nullptr);
  for (int i = 0; i < 3; ++i) DrawHeaderOrFooter(dc, layout, page.texts[kHeaderLeft + i], kAlignments[i], true);

  if (page.map_rect) {
    const RECT device_rect = Moved(*page.map_rect, layout.origin);
    // With a rectangle but no map component the map is skipped, yet the frame and the scale bar
    // are still drawn.
    if (page.map && page.area) DrawMap(dc, page, device_rect);
    // The map may leave the DC's mode and origin changed.
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, layout.origin.x, layout.origin.y, nullptr);
    DrawFrame(dc, *page.map_rect);
    if (page.scale_bar && page.area) DrawPrintScaleBar(dc, *page.area, *page.map_rect, device_rect);
  }
  // Comes after the map, which would otherwise cover it.
  DrawRightsNotice(dc, layout, page.notice);
  for (int i = 0; i < 3; ++i) DrawHeaderOrFooter(dc, layout, page.texts[kFooterLeft + i], kAlignments[i], false);
}

}  // namespace tarkel_print
