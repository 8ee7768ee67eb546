// The overlay on the map: what a map paint draws (pixels of an icon, a line
// and a label, and the order of the drawing calls), and which object a click
// hits. The map is a fake with a plain mapping: pixel (x, y) is position
// (10x, 1000 - 10y).
#include "fake_web_map.h"
#include "test_canvas.h"

#include <NetGlyphCtrl/NetGlyphCtrl.h>
#include <automation/bstr.h>
#include <automation/safearray.h>
#include <automation/variant.h>
#include <com/activation.h>
#include <gdi/recording.h>
#include <ole/font.h>
#include <zn_testing/recording_sink.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using net_glyph_test::Canvas;
using net_glyph_test::FakeWebMap;
using net_glyph_test::kGrey;
using net_glyph_test::MakeIcon;

constexpr LONG kScale = 25000;
constexpr LONG Lon(int x) { return 10 * x; }
constexpr LONG Lat(int y) { return 1000 - 10 * y; }

class Overlay {
 public:
  Overlay() {
    CoCreateInstance(CLSID_NetGlyphCtrl, nullptr, CLSCTX_INPROC_SERVER, INetGlyphCtrl::iid,
                     control.ReleaseAndGetVoidAddress());
    VARIANT_BOOL ok = 0;
    control->Init(static_cast<IWebMapControl*>(map.Get()), &ok);
    com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(control.Get());
    com::ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(DIID__INetGlyphCtrlEvents, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(events.Get(), &cookie);
  }
  ~Overlay() { control->DeInit(); }

  // A shape through pixel points, its label anchored at pixel `label_at`.
  LONG AddShape(int kind, std::vector<POINT> pixels, const char16_t* label = u"", POINT label_at = {0, 0}) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(pixels.size() * 2));
    for (LONG i = 0; i < static_cast<LONG>(pixels.size()); ++i) {
      LONG lon = Lon(pixels[i].x), lat = Lat(pixels[i].y), at = 2 * i, next = 2 * i + 1;
      SafeArrayPutElement(v.parray, &at, &lon);
      SafeArrayPutElement(v.parray, &next, &lat);
    }
    BSTR name = SysAllocString(label);
    LONG handle = -1;
    const LONG lon = Lon(label_at.x), lat = Lat(label_at.y);
    if (kind == 1) control->AddPolyline(v, 4, -1, lon, lat, name, &handle);
    if (kind == 8) control->AddCircle(v, 4, -1, lon, lat, name, &handle);
    if (kind == 32) control->AddPolygon(v, 4, -1, lon, lat, name, &handle);
    SysFreeString(name);
    VariantClear(&v);
    return handle;
  }
  LONG AddIcon(HICON icon, POINT at, LONG size, const char16_t* label = u"") {
    BSTR name = SysAllocString(label);
    LONG handle = -1;
    control->AddIcon(Lon(at.x), Lat(at.y), static_cast<LONG>(icon), size, VARIANT_TRUE, 4, -1, name, &handle);
    SysFreeString(name);
    return handle;
  }
  // The handles the clicks at these pixels reported, 0 for none.
  std::vector<LONG> Clicks(const std::vector<POINT>& pixels) {
    std::vector<LONG> hits;
    for (const POINT& p : pixels) {
      events->Clear();
      map->Click(p.x, p.y);
      hits.push_back(events->events().empty() ? 0 : events->events()[0].args[0].AsInt());
    }
    return hits;
  }
  // The label font's line height.
  LONG LineHeight(HDC dc) {
    com::ComPtr<IFontDisp> disp;
    control->get_Font(disp.ReleaseAndGetAddressOf());
    HFONT font = 0;
    com::QueryTo<IFont>(disp.Get())->get_hFont(&font);
    gdi::ScopedSelection selected(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, u"A", 1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return r.bottom;
  }

  com::ComPtr<INetGlyphCtrl> control;
  com::ComPtr<FakeWebMap> map = com::Make<FakeWebMap>(0, 1000, 10);
  com::ComPtr<zn_testing::RecordingSink> events = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
};

TEST(OverlayPaint, DrawsLinesIconsAndLabelsOnTheMap) {
  Overlay overlay;
  overlay.control->put_LineColor(0x0000FF);
  overlay.AddShape(1, {{10, 10}, {90, 10}});
  overlay.AddShape(1, {{30, 30}});  // a one-point line: one pixel at width 1
  gdi::ScopedIcon icon(MakeIcon(16, 0xFF0000));
  overlay.AddIcon(icon.get(), {50, 50}, 1, u"Spot");
  Canvas canvas(100, 80);
  overlay.map->Paint(canvas.dc(), 100, 80, kScale);
  canvas.Save("overlay_paint");

  EXPECT_EQ(canvas.Pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(89, 10), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(50, 11), kGrey);
  EXPECT_EQ(canvas.Pixel(30, 30), 0x0000FFu);
  EXPECT_EQ(canvas.Count(0x0000FF), 80 + 1);
  // The 16 x 16 icon centred on (50, 50).
  EXPECT_EQ(canvas.Pixel(42, 42), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(57, 57), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(41, 42), kGrey);
  EXPECT_EQ(canvas.Pixel(58, 57), kGrey);
  // Its label below the icon: white on black, centred under it.
  const LONG height = overlay.LineHeight(canvas.dc());
  EXPECT_EQ(canvas.Pixel(50, 58), 0x000000u);
  EXPECT_EQ(canvas.Pixel(50, 58 + height), kGrey);
  int white = 0;
  for (int y = 58; y < 58 + height; ++y)
    for (int x = 30; x < 70; ++x) white += canvas.Pixel(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 0);
}

// A dotted one-pixel line: three pixels on, three off, the gaps in the map
// DC's opaque white background.
TEST(OverlayPaint, DrawsADottedLineDotted) {
  Overlay overlay;
  overlay.control->put_LineColor(0x0000FF);
  overlay.control->put_DrawStyle(2);  // dots
  overlay.AddShape(1, {{10, 10}, {40, 10}});
  Canvas canvas(50, 20);
  overlay.map->Paint(canvas.dc(), 50, 20, kScale);
  canvas.Save("overlay_dotted_line");
  std::string row;
  for (int x = 8; x < 42; ++x) {
    const COLORREF c = canvas.Pixel(x, 10);
    row += c == 0x0000FF ? 'R' : c == 0xFFFFFF ? 'w' : '.';
  }
  EXPECT_EQ(row, "..RRRwwwRRRwwwRRRwwwRRRwwwRRRwww..");
}

TEST(OverlayPaint, DrawsShapesThenIconsThenShapeLabelsThenIconLabels) {
  Overlay overlay;
  gdi::ScopedIcon icon(MakeIcon(16, 0xFF0000));
  overlay.AddIcon(icon.get(), {50, 50}, 1, u"icon");
  overlay.AddShape(32, {{10, 10}, {40, 10}, {40, 40}}, u"polygon", {20, 20});
  overlay.AddShape(1, {{10, 60}, {90, 60}}, u"line", {20, 60});
  gdi::ScopedDC dc(CreateRecordingDC());
  gdi::ScopedObject surface(zn_testing::MakeRgbSection(100, 80));
  gdi::ScopedSelection selected(dc.get(), surface.get());
  SetBkMode(dc.get(), OPAQUE);
  SetBkColor(dc.get(), 0x123456);
  SetTextColor(dc.get(), 0x654321);
  ClearRecordedCalls(dc.get());
  overlay.map->Paint(dc.get(), 100, 80, kScale);

  std::vector<std::string> calls;
  for (const RecordedCall& call : GetRecordedCalls(dc.get())) {
    if (call.function == "DrawText")
      calls.push_back(std::string(call.text.begin(), call.text.end()));
    else if (call.function == "Polygon" || call.function == "Polyline" || call.function == "DrawIconEx")
      calls.push_back(call.function);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"Polygon", "Polyline", "DrawIconEx", "polygon", "line", "icon"}));
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
  EXPECT_EQ(GetBkColor(dc.get()), 0x123456u);
  EXPECT_EQ(GetTextColor(dc.get()), 0x654321u);
}

TEST(OverlayPaint, EmptyLinesOfALabelKeepTheLinesAfterThem) {
  Overlay overlay;
  overlay.AddShape(1, {{0, 79}, {1, 79}}, u"A\r\n\r\nB", {50, 10});
  Canvas canvas(100, 80);
  overlay.map->Paint(canvas.dc(), 100, 80, kScale);
  canvas.Save("overlay_label_lines");
  const LONG height = overlay.LineHeight(canvas.dc());
  auto band_drawn = [&](int line) {
    for (int x = 40; x < 60; ++x)
      if (canvas.Pixel(x, 10 + line * height + height / 2) != kGrey) return true;
    return false;
  };
  EXPECT_TRUE(band_drawn(0));
  EXPECT_FALSE(band_drawn(1));
  EXPECT_TRUE(band_drawn(2));
  EXPECT_FALSE(band_drawn(3));
}

TEST(OverlayHitTest, ClicksHitLabelsThenIconsThenShapesTopmostFirst) {
  Overlay overlay;
  overlay.control->put_nWidth(3);
  const LONG square = overlay.AddShape(32, {{60, 10}, {90, 10}, {90, 40}, {60, 40}});
  const LONG line = overlay.AddShape(1, {{10, 10}, {50, 10}});
  const LONG circle = overlay.AddShape(8, {{10, 50}, {40, 70}});
  const LONG over_square = overlay.AddShape(1, {{55, 25}, {95, 25}});
  gdi::ScopedIcon icon(MakeIcon(32, 0xFF0000));
  const LONG on_circle = overlay.AddIcon(icon.get(), {40, 60}, 2, u"label");
  Canvas canvas(100, 80);
  overlay.map->Paint(canvas.dc(), 100, 80, kScale);
  const LONG height = overlay.LineHeight(canvas.dc());

  struct Case {
    POINT click;
    LONG hit;
  } cases[] = {
      // Width 3: within the line's box widened by half its width.
      {{30, 10}, line},
      {{30, 11}, line},
      {{30, 12}, 0},
      {{53, 10}, 0},
      // Inside the polygon, on its outline, beyond it; a line drawn over it.
      {{70, 20}, square},
      {{91, 20}, square},
      {{93, 20}, 0},
      {{75, 25}, over_square},
      // Inside the circle, and in a corner of its rectangle.
      {{15, 60}, circle},
      {{11, 51}, 0},
      // The icon over the circle: its left and top edges inside, its right edge outside.
      {{40, 60}, on_circle},
      {{24, 44}, on_circle},
      {{56, 60}, 0},
      // The icon's label below it.
      {{40, 76 + height / 2}, on_circle},
  };
  std::vector<POINT> clicks;
  std::vector<LONG> expected;
  for (const Case& c : cases) {
    clicks.push_back(c.click);
    expected.push_back(c.hit);
  }
  EXPECT_EQ(overlay.Clicks(clicks), expected);

  VARIANT_BOOL done = 0;
  overlay.control->ShowObject(line, VARIANT_FALSE, &done);
  EXPECT_EQ(overlay.Clicks({{30, 10}}), std::vector<LONG>{0});
  overlay.events->Clear();
  overlay.map->Click(70, 20, true);
  ASSERT_EQ(overlay.events->events().size(), 1u);
  EXPECT_EQ(overlay.events->events()[0].dispid, 2);  // RightClickedObject
}

TEST(OverlayHitTest, ALabelNotDrawnTakesNoClicks) {
  Overlay overlay;
  const LONG line = overlay.AddShape(1, {{10, 10}, {20, 10}}, u"label", {50, 50});
  Canvas canvas(100, 80);
  overlay.map->Paint(canvas.dc(), 100, 80, kScale);
  EXPECT_EQ(overlay.Clicks({{50, 51}}), std::vector<LONG>{line});
  // A paint whose view leaves the label out: its old place is no longer hit.
  overlay.map->Paint(canvas.dc(), 30, 30, kScale);
  EXPECT_EQ(overlay.Clicks({{50, 51}}), std::vector<LONG>{0});
}

TEST(OverlayHitTest, NeverConvertsAtScaleZero) {
  Overlay overlay;
  const LONG line = overlay.AddShape(1, {{10, 10}, {50, 10}});
  // The main map's adapter cannot tell its scale: before any paint a click
  // hits nothing, afterwards it is taken at the scale of the last paint.
  EXPECT_EQ(overlay.Clicks({{30, 10}}), std::vector<LONG>{0});
  EXPECT_TRUE(overlay.map->conversion_scales.empty());
  Canvas canvas(100, 80);
  overlay.map->Paint(canvas.dc(), 100, 80, kScale);
  EXPECT_EQ(overlay.Clicks({{30, 10}}), std::vector<LONG>{line});
  overlay.map->real_scale = 50000;
  EXPECT_EQ(overlay.Clicks({{30, 10}}), std::vector<LONG>{line});
  for (LONG scale : overlay.map->conversion_scales) EXPECT_GT(scale, 0);
}

}  // namespace
