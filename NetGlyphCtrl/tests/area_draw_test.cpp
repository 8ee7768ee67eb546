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
