// The map plot control without a worker: its properties, conversions, paint
// events and what MapDraw puts on a surface, with units fetched by driving
// the engine's request sink by hand.
#include "map_plot_ctrl.h"
#include "plot_fixtures.h"
#include "unit_pictures.h"

#include <zn_fakes/fake_map_provider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace fenric_map {
namespace {

using fenric_map_test::AdviseEvents;
using fenric_map_test::EventRecorder;
using fenric_map_test::MakeUnitPicture;
using fenric_map_test::Surface;
using testing::ElementsAre;
using zn_fakes::FakeMapProvider;
using zn_fakes::MapAnswer;

// A unit in Tokyo at 1:781, where every unit code is a unit.
constexpr LONG kX = 143052;
constexpr LONG kY = 54804;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBack = 0x00D1834E;
constexpr COLORREF kRed = RGB(255, 0, 0);
// A 640 x 480 view inside an 800 x 600 surface.
constexpr RECT kBounds{80, 60, 720, 540};

// Each unit's picture has a colour of its own.
COLORREF ColourOf(LONG x, LONG y) { return RGB(10 + (x - kX + 4) * 20, 10 + (y - kY + 4) * 20, 7); }

class MapPlotCtrlTest : public testing::Test {
 protected:
  MapPlotCtrlTest() {
    surface_.Fill(kWhite);
    AdviseEvents(control_->GetUnknown(), recorder_.Get());
    control_->engine().sink().SetProvider(provider_);
    for (LONG x = kX - 4; x <= kX + 4; ++x) {
      for (LONG y = kY - 4; y <= kY + 4; ++y) {
        provider_->ScriptUnit(x, y, 781, MapAnswer::Picture(MakeUnitPicture(ColourOf(x, y)).Get(), 1));
      }
    }
  }
  ~MapPlotCtrlTest() override { control_->engine().sink().SetProvider(nullptr); }

  // Centres the view at a pixel offset from the south-west corner of unit
  // (kX, kY): 9 position units across are 3.2 pixels, 5 up are 2.
  void CentreAt(LONG lon_offset, LONG lat_offset) {
    control_->put_Longitude(kX * 900 + lon_offset);
    control_->put_Latitude(kY * 600 + lat_offset);
    control_->put_RealScale(781);
  }
  HRESULT Draw(RECT bounds = kBounds) { return control_->MapDraw(0, static_cast<LONG>(surface_.dc()), &bounds); }
  // Answers every queued unit, as the worker would.
  void FetchAll() {
    for (int pass = 0; pass < 1000 && control_->engine().sink().QueueCount() > 0; ++pass) {
      control_->engine().sink().IssueNext();
    }
    while (control_->engine().sink().TakeArrived()) {
    }
  }
  size_t UnitRequests() const {
    size_t n = 0;
    for (const auto& call : provider_->calls()) n += call.method == zn_fakes::MapProviderMethod::kRequestUnit;
    return n;
  }

  Surface surface_{800, 600};
  com::ComPtr<MapPlotCtrl> control_ = com::Make<MapPlotCtrl>();
  com::ComPtr<EventRecorder> recorder_ = com::Make<EventRecorder>();
  com::ComPtr<FakeMapProvider> provider_ = com::Make<FakeMapProvider>();
};

TEST_F(MapPlotCtrlTest, PropertiesStartAsDocumentedAndTheBackColourIsPlainRgb) {
  OLE_COLOR colour = 1;
  EXPECT_EQ(control_->get_BackColor(&colour), S_OK);
  EXPECT_EQ(colour, kBack);
  EXPECT_EQ(control_->get_ForeColor(&colour), S_OK);
  EXPECT_EQ(colour, 0u);  // the window-text colour
  LONG value = 1;
  VARIANT_BOOL flag = 1;
  for (auto get : {&MapPlotCtrl::get_Longitude, &MapPlotCtrl::get_Latitude, &MapPlotCtrl::get_RealScale,
                   &MapPlotCtrl::get_MapCacheSize}) {
    EXPECT_EQ((control_.Get()->*get)(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ((control_.Get()->*get)(nullptr), E_POINTER);
  }
  EXPECT_EQ(control_->get_CenterMark(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);

  // A system-colour high byte is ignored: the colour is used as RGB.
  EXPECT_EQ(control_->put_BackColor(0x80123456), S_OK);
  EXPECT_EQ(control_->get_BackColor(&colour), S_OK);
  EXPECT_EQ(colour, 0x00123456u);

  EXPECT_EQ(control_->HasScale(0, 0, 1, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ULONG mask = 77;
  EXPECT_EQ(control_->FindScaleMask(0, 0, &mask), E_NOTIMPL);
  EXPECT_EQ(mask, 77u);
  EXPECT_EQ(control_->FindScaleMask(0, 0, nullptr), E_POINTER);
}

TEST_F(MapPlotCtrlTest, ConvertsPixelsAndPositionsAroundTheCentre) {
  CentreAt(450, 300);
  const LONG lon = kX * 900 + 450;
  const LONG lat = kY * 600 + 300;
  RECT view{0, 0, 640, 480};
  LONG a = 0, b = 0;
  EXPECT_EQ(control_->GetMapPoint(&view, 0, 0, 781, &a, &b), S_OK);
  EXPECT_EQ(a, lon - 900);
  EXPECT_EQ(b, lat + 600);
  EXPECT_EQ(control_->GetViewPoint(&view, lon, lat, 781, &a, &b), S_OK);
  EXPECT_EQ(a, 320);
  EXPECT_EQ(b, 240);

  EXPECT_EQ(control_->GetViewPoint(&view, lon, lat, 780, &a, &b), E_INVALIDARG);
  EXPECT_EQ(control_->GetMapPoint(nullptr, 0, 0, 781, &a, &b), E_POINTER);
  EXPECT_EQ(control_->GetViewPoint(&view, lon, lat, 781, &a, nullptr), E_POINTER);
  control_->put_RealScale(780);
  EXPECT_EQ(control_->GetMapPoint(&view, 0, 0, 781, &a, &b), E_INVALIDARG);
}

TEST_F(MapPlotCtrlTest, DrawsOnlyInsideItsBoundsBetweenThePaintEvents) {
  CentreAt(450, 300);  // a 3 x 3 grid reaching 160 and 120 pixels past the bounds
  ASSERT_EQ(Draw(), S_OK);
  const LONG lon = kX * 900 + 450;
  const LONG lat = kY * 600 + 300;
  const std::string corners = std::to_string(lon - 900) + " " + std::to_string(lat + 600) + " " +
                              std::to_string(lon + 900) + " " + std::to_string(lat - 600) + " 781";
  EXPECT_THAT(recorder_->events, ElementsAre("StartPaint " + corners,
                                             "Painting " + std::to_string(surface_.dc()) + " " + corners, "EndPaint"));
  EXPECT_EQ(surface_.Count(kBounds, kBack), 640 * 480);
  EXPECT_EQ(surface_.Count({0, 0, 800, 600}, kBack), 640 * 480);
  EXPECT_EQ(surface_.Count({0, 0, 800, 600}, kRed), 0);
}

// The cross's arms run 16 pixels up and left and 15 down and right: a
// 1-pixel pen leaves out the end point.
TEST_F(MapPlotCtrlTest, TheCentreMarkIsARedCrossOnTheCentrePixel) {
  CentreAt(450, 300);
  control_->put_CenterMark(VARIANT_TRUE);
  ASSERT_EQ(Draw(), S_OK);
  const LONG x = 80 + 320, y = 60 + 240;
  EXPECT_EQ(surface_.Count({x, y - 16, x + 1, y + 16}, kRed), 32);
  EXPECT_EQ(surface_.Count({x - 16, y, x + 16, y + 1}, kRed), 32);
  EXPECT_EQ(surface_.Count({0, 0, 800, 600}, kRed), 63);
}

TEST_F(MapPlotCtrlTest, BelowTheFinestScaleNothingIsDrawnOrFired) {
  CentreAt(450, 300);
  control_->put_RealScale(780);
  EXPECT_EQ(Draw(), E_INVALIDARG);
  EXPECT_EQ(control_->MapDraw(0, static_cast<LONG>(surface_.dc()), nullptr), E_POINTER);
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_EQ(surface_.Count({0, 0, 800, 600}, kWhite), 800 * 600);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 0u);
}

TEST_F(MapPlotCtrlTest, FetchedUnitsAreDrawnAndStayOnScreenWhileAReloadAsksAgain) {
  CentreAt(450, 300);
  ASSERT_EQ(Draw(), S_OK);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 9u);
  FetchAll();
  EXPECT_EQ(UnitRequests(), 9u);
  ASSERT_EQ(Draw(), S_OK);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 0u);  // nothing moved
  // The centre unit fills the middle of the view, its neighbours the rest.
  EXPECT_EQ(surface_.Count({240, 180, 560, 420}, ColourOf(kX, kY)), 320 * 240);
  EXPECT_EQ(surface_.Pixel(80, 60), ColourOf(kX - 1, kY + 1));
  EXPECT_EQ(surface_.Pixel(719, 539), ColourOf(kX + 1, kY - 1));
  EXPECT_EQ(surface_.Count(kBounds, kBack), 0);

  control_->put_RealScale(781);  // the same scale: nothing to fetch again
  ASSERT_EQ(Draw(), S_OK);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 0u);

  ASSERT_EQ(control_->Reload(), S_OK);
  surface_.Fill(kWhite);
  ASSERT_EQ(Draw(), S_OK);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 9u);
  EXPECT_EQ(surface_.Count(kBounds, kBack), 0);
  FetchAll();
  EXPECT_EQ(UnitRequests(), 18u);
}

// Units that come into view after a move of up to 32 pixels are not asked
// for: they show the background until a longer move re-sorts the queue.
TEST_F(MapPlotCtrlTest, ShortMovesOnlyRedrawAndLongerOnesAskForTheNewUnitsFirst) {
  CentreAt(0, 0);  // on a unit corner: 2 x 2 units fill the view
  ASSERT_EQ(Draw(), S_OK);
  FetchAll();
  ASSERT_EQ(UnitRequests(), 4u);

  CentreAt(85, 0);  // 30 pixels east: a strip of the next column shows
  ASSERT_EQ(Draw(), S_OK);
  EXPECT_EQ(control_->engine().sink().QueueCount(), 0u);
  EXPECT_EQ(surface_.Count({690, 60, 720, 540}, kBack), 30 * 480);
  EXPECT_EQ(surface_.Count({80, 60, 690, 540}, kBack), 0);

  CentreAt(93, 0);  // 33 pixels from where the queue was sorted
  ASSERT_EQ(Draw(), S_OK);
  const std::vector<UnitAddress> queued = control_->engine().sink().QueuedUnits();
  ASSERT_EQ(queued.size(), 6u);
  EXPECT_THAT(std::vector<UnitAddress>(queued.begin(), queued.begin() + 2),
              testing::UnorderedElementsAre(UnitAddress{kX + 1, kY - 1, 781}, UnitAddress{kX + 1, kY, 781}));
}

}  // namespace
}  // namespace fenric_map
