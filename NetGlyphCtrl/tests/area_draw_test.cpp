// Drawing the overlay into a caller's device context and rectangle, as a
// printer page would ask for it: its own mapping, icons scaled pixel block by
// pixel block, nothing outside the rectangle, and refusals of areas that
// cannot be mapped. The map is the fake of the paint tests: 10 position
// units a pixel, so an area of 400 x 400 units is 40 x 40 map pixels.
#include "fake_web_map.h"
#include "test_canvas.h"

#include <NetGlyphCtrl/NetGlyphCtrl.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/recording.h>
#include <ole/font.h>
#include <zn_testing/recording_sink.h>

#include <gtest/gtest.h>

namespace {

using net_glyph_test::Canvas;
using net_glyph_test::FakeWebMap;
using net_glyph_test::kGrey;
using net_glyph_test::MakeIcon;

constexpr LONG kScale = 25000;
constexpr COLORREF kBlue = 0xFF0000;

struct AreaOverlay {
  AreaOverlay() {
    CoCreateInstance(CLSID_NetGlyphCtrl, nullptr, CLSCTX_INPROC_SERVER, INetGlyphCtrl::iid,
                     control.ReleaseAndGetVoidAddress());
    VARIANT_BOOL ok = 0;
    control->Init(static_cast<IWebMapControl*>(map.Get()), &ok);
    draw = com::QueryTo<IVectorAreaDraw>(control.Get());
  }
  ~AreaOverlay() { control->DeInit(); }
  void AddIcon(HICON icon, LONG lon, LONG lat) {
    LONG handle = 0;
    control->AddIcon(lon, lat, static_cast<LONG>(icon), 1, VARIANT_FALSE, 4, -1, nullptr, &handle);
  }
  // The area west 0, north 1000, east 400, south 600 into `rect`.
  HRESULT Draw(HDC dc, RECT rect, LONG east = 400, LONG scale = kScale) {
    return draw->DrawArea(static_cast<LONG>(dc), 0, 600, east, 1000, scale, &rect);
  }

  com::ComPtr<INetGlyphCtrl> control;
  com::ComPtr<FakeWebMap> map = com::Make<FakeWebMap>(0, 1000, 10);
  com::ComPtr<IVectorAreaDraw> draw;
};

TEST(OverlayAreaDraw, ScalesIconsBlockByBlockInsideTheRectangle) {
  AreaOverlay overlay;
  gdi::ScopedIcon icon(MakeIcon(16, kBlue, true));
  overlay.AddIcon(icon.get(), 200, 800);  // the middle of the area
  overlay.AddIcon(icon.get(), 0, 1000);   // its north-west corner
  Canvas canvas(120, 120);
  // Twice the map's 40 x 40 pixels, at (10, 10).
  ASSERT_EQ(overlay.Draw(canvas.dc(), {10, 10, 90, 90}), S_OK);
  canvas.Save("overlay_area_draw");

  // The middle icon: 32 x 32 with its left-top corner at (34, 34), each
  // block one pixel larger to the right and below; its top-left quarter
  // stays transparent.
  for (int y = 30; y < 70; ++y) {
    for (int x = 30; x < 70; ++x) {
      const bool inside = x >= 34 && x <= 66 && y >= 34 && y <= 66;
      const bool clear = x < 50 && y < 50;
      ASSERT_EQ(canvas.Pixel(x, y), inside && !clear ? kBlue : kGrey) << x << "," << y;
    }
  }
  // The corner icon is cut at the rectangle's edges: only its lower right
  // quarter shows, from (10, 10) to (26, 26).
  EXPECT_EQ(canvas.Pixel(10, 10), kBlue);
  EXPECT_EQ(canvas.Pixel(25, 25), kBlue);
  EXPECT_EQ(canvas.Pixel(9, 12), kGrey);
  EXPECT_EQ(canvas.Pixel(12, 9), kGrey);
  EXPECT_EQ(canvas.Count(kBlue), (33 * 33 - 16 * 16) + 17 * 17);

  // The device context is as it was.
  POINT origin{1, 1};
  GetViewportOrgEx(canvas.dc(), &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  RECT clip{};
  EXPECT_EQ(GetClipBox(canvas.dc(), &clip), SIMPLEREGION);
  EXPECT_EQ(clip.right, 120);
}

TEST(OverlayAreaDraw, ScalesTheLabelFontAndKeepsTheScreenLabelBoxes) {
  AreaOverlay overlay;
  LONG handle = 0;
  BSTR name = SysAllocString(u"Spot");
  overlay.control->AddIcon(200, 800, 0, 1, VARIANT_FALSE, 4, -1, name, &handle);
  SysFreeString(name);
  // The label's rectangle is as high as the text in the screen font at
  // twice its height.
  com::ComPtr<IFontDisp> screen_font;
  overlay.control->get_Font(screen_font.ReleaseAndGetAddressOf());
  HFONT screen = 0;
  com::QueryTo<IFont>(screen_font.Get())->get_hFont(&screen);
  LOGFONTW doubled{};
  ASSERT_TRUE(GetObject(screen, sizeof doubled, &doubled));
  EXPECT_EQ(doubled.lfHeight, -12);
  doubled.lfHeight *= 2;
  gdi::ScopedObject font(CreateFontIndirectW(&doubled));
  gdi::ScopedDC dc(CreateRecordingDC());
  gdi::ScopedObject surface(zn_testing::MakeRgbSection(120, 120));
  gdi::ScopedSelection selected(dc.get(), surface.get());
  RECT expected{0, 0, 0, 0};
  {
    gdi::ScopedSelection measuring(dc.get(), font.get());
    DrawTextW(dc.get(), u"Spot", 4, &expected, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  }
  ClearRecordedCalls(dc.get());
  ASSERT_EQ(overlay.Draw(dc.get(), {10, 10, 90, 90}), S_OK);
  std::vector<RecordedCall> labels;
  for (const RecordedCall& call : GetRecordedCalls(dc.get()))
    if (call.function == "DrawText") labels.push_back(call);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].args[3] - labels[0].args[1], expected.bottom);
  EXPECT_EQ(labels[0].args[2] - labels[0].args[0], expected.right);

  // Clicks on the screen go by the screen's own paint, whatever a drawing
  // into a rectangle left out since.
  com::ComPtr<zn_testing::RecordingSink> events = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
  com::ComPtr<IConnectionPoint> point;
  com::QueryTo<IConnectionPointContainer>(overlay.control.Get())
      ->FindConnectionPoint(DIID__INetGlyphCtrlEvents, point.ReleaseAndGetAddressOf());
  DWORD cookie = 0;
  point->Advise(events.Get(), &cookie);
  Canvas canvas(40, 40);
  overlay.map->Paint(canvas.dc(), 40, 40, kScale);
  RECT rect{0, 0, 40, 40};
  ASSERT_EQ(overlay.draw->DrawArea(static_cast<LONG>(canvas.dc()), 1000, 600, 1400, 1000, kScale, &rect), S_OK);
  overlay.map->Click(20, 30);  // on the label below the icon on the screen
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].args[0].AsInt(), handle);
}

TEST(OverlayAreaDraw, RefusesAreasThatCannotBeMapped) {
  AreaOverlay overlay;
  Canvas canvas(20, 20);
  LONG result = 1;
  RECT rect{0, 0, 20, 20};
  EXPECT_EQ(overlay.draw->PrefetchArea(0, 600, 400, 1000, kScale, &rect, 10000, nullptr, &result), S_OK);
  EXPECT_EQ(overlay.Draw(canvas.dc(), {0, 0, 20, 20}, 0), E_INVALIDARG);       // no width
  EXPECT_EQ(overlay.Draw(canvas.dc(), {0, 0, 20, 20}, 400, 0), E_INVALIDARG);  // scale 0
  EXPECT_EQ(overlay.Draw(canvas.dc(), {5, 5, 5, 20}), E_INVALIDARG);           // empty rectangle
  EXPECT_EQ(overlay.Draw(canvas.dc(), {0, 0, 1, 1}, 100000), E_INVALIDARG);    // under a pixel a unit
  EXPECT_EQ(overlay.Draw(canvas.dc(), {0, 0, 20, 20}), S_OK);
}

}  // namespace
