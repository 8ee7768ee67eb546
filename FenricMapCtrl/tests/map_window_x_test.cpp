// The whole way to the screen: a window on a real X server whose map plot
// control has the vector map object as its site, which fetches units
// through the real loader program from the map service stand-in on
// loopback. The screenshots of each view are kept in the build tree
// (artifacts/map_window_x_test/); a real drag with xdotool moves the map.
#include <automation/bstr.h>
#include <gdi/resource.h>
#include <gtest/gtest.h>
#include <user/user.h>
#include <zn_testing/temp_root.h>

#include <set>
#include <string>

#include "loader_program.h"
#include "loader_session.h"
#include "map_plot_ctrl.h"
#include "plot_fixtures.h"
#include "servers.h"
#include "test_window.h"
#include "unit_grid.h"
#include "vector_access_ctrl.h"
#include "x_session.h"

namespace fenric_map {
namespace {

using fenric_map_test::AdviseEvents;
using fenric_map_test::EventRecorder;
using fenric_map_test::TestWindow;

// BackColor as the screen shows it.
constexpr uint32_t kBackground = 0x4E83D1;
constexpr LONG kPositionsPerDegree = 921600;

struct Place {
  const char* name;
  double longitude;
  double latitude;
  LONG real_scale;
  int width;
  int height;
  bool every_unit_has_land;  // else only the unit at the window's centre is checked
};

class MapWindowTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    x_testing::Presenter();
    ASSERT_EQ(session_.Open(port_, cache_.path().string()), S_OK);
    ASSERT_EQ(session_.loader->put_NetworkConnect(VARIANT_TRUE), S_OK);
    vector_->SetSite(session_.requests.Get());
    vector_->put_MapURL(automation::Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?").Get());
    vector_->put_MapStyle(1);
    AdviseEvents(control_->GetUnknown(), recorder_.Get());
  }
  void TearDown() override {
    control_->SetSite(nullptr);
    vector_->SetSite(nullptr);
    LoaderProgramTest::TearDown();
  }

  // The window's messages: painting through MapDraw, and a drag that keeps
  // the place pressed under the pointer.
  bool Handle(UINT message, LPARAM lparam, LRESULT* result) {
    const HWND window = window_;
    RECT client{};
    GetClientRect(window, &client);
    const LONG x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECTL bounds{client.left, client.top, client.right, client.bottom};
        control_->MapDraw(static_cast<LONG>(window), static_cast<LONG>(dc), &bounds);
        EndPaint(window, &paint);
        *result = 0;
        return true;
      }
      case WM_LBUTTONDOWN:
        SetCapture(window);
        dragging_ = true;
        control_->GetMapPoint(&client, x, y, scale_, &press_.x, &press_.y);
        *result = 0;
        return true;
      case WM_MOUSEMOVE: {
        if (!dragging_) return false;
        POINT under;
        control_->GetMapPoint(&client, x, y, scale_, &under.x, &under.y);
        LONG lon, lat;
        control_->get_Longitude(&lon);
        control_->get_Latitude(&lat);
        control_->put_Longitude(lon + press_.x - under.x);
        control_->put_Latitude(lat + press_.y - under.y);
        InvalidateRect(window, nullptr, FALSE);
        *result = 0;
        return true;
      }
      case WM_LBUTTONUP:
        dragging_ = false;
        ReleaseCapture();
        *result = 0;
        return true;
      default: return false;
    }
  }

  size_t EndScreens() const {
    size_t n = 0;
    for (const std::string& event : recorder_->events) n += event == "EndScreen";
    return n;
  }
  // Runs the loop until the screen that is under way has ended.
  void WaitForEndOfScreen(size_t ended_before) {
    x_testing::PumpUntil([&] { return EndScreens() > ended_before; });
  }

  // The units of the view in window coordinates, cut to the window.
  std::vector<RECT> UnitRects(HWND window) const {
    RECT client;
    GetClientRect(window, &client);
    LONG lon, lat;
    control_->get_Longitude(&lon);
    control_->get_Latitude(&lat);
    const auto grid = UnitGrid::Of(View{lon, lat, scale_, client});
    std::vector<RECT> rects;
    for (int64_t c = 0; grid && c < grid->columns(); ++c) {
      for (int64_t r = 0; r < grid->rows(); ++r) {
        const Rect64 unit = Intersect(grid->RectAt(c, r), Rect64::Of(client));
        if (!unit.Empty())
          rects.push_back(RECT{static_cast<LONG>(unit.left), static_cast<LONG>(unit.top), static_cast<LONG>(unit.right),
                               static_cast<LONG>(unit.bottom)});
      }
    }
    return rects;
  }

  // A COLORREF as 0xRRGGBB.
  static uint32_t SwapRb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

  zn_testing::TempDir cache_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  loader_testing::LoaderSession session_;
  com::ComPtr<fenric_vector::VectorAccessCtrl> vector_ =
      com::Make<fenric_vector::VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
  com::ComPtr<MapPlotCtrl> control_ = com::Make<MapPlotCtrl>();
  com::ComPtr<EventRecorder> recorder_ = com::Make<EventRecorder>();
  HWND window_ = 0;
  LONG scale_ = 0;
  bool dragging_ = false;
  POINT press_{};
};

TEST_F(MapWindowTest, EveryUnitIsOnScreenAndADragBringsNewOnes) {
  const Place places[] = {
      {"tokyo-1024x768", 139.7671, 35.6812, 25000, 1024, 768, true},
      {"tokyo-1920x1080", 139.7671, 35.6812, 25000, 1920, 1080, true},
      {"japan-1024x768", 137.0, 37.5, 6400000, 1024, 768, false},
  };
  const std::filesystem::path folder = x_testing::ArtifactFolder("map_window_x_test");
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    scale_ = place.real_scale;
    control_->put_RealScale(place.real_scale);
    control_->put_Longitude(static_cast<LONG>(place.longitude * kPositionsPerDegree));
    control_->put_Latitude(static_cast<LONG>(place.latitude * kPositionsPerDegree));
    control_->SetSite(vector_->GetUnknown());
    TestWindow window([&](UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
      return window_ && Handle(message, lparam, result);
    });
    window_ = window.get();
    const size_t ended = EndScreens();
    MoveWindow(window.get(), 0, 0, place.width, place.height, TRUE);
    WaitForEndOfScreen(ended);

    const RECT area{0, 0, place.width, place.height};
    const x_testing::Picture before = x_testing::Screenshot(folder / (std::string(place.name) + ".png"), &area);
    ASSERT_EQ(before.width, place.width);
    const fenric_map_test::WindowImage surface(window.get());
    int differing = 0;
    for (int y = 0; y < place.height; ++y)
      for (int x = 0; x < place.width; ++x) differing += before.At(x, y) != (SwapRb(surface.Pixel(x, y)));
    EXPECT_EQ(differing, 0) << "the screen shows the window's surface";
    const std::vector<RECT> units = UnitRects(window.get());
    ASSERT_FALSE(units.empty());
    for (const RECT& unit : units) {
      if (place.every_unit_has_land || PtInRect(&unit, POINT{place.width / 2, place.height / 2})) {
        EXPECT_FALSE(before.Only(kBackground, unit))
            << "unit at " << unit.left << "," << unit.top << " shows only the background";
      }
    }

    if (place.real_scale != 25000 || place.width != 1024) {
      control_->SetSite(nullptr);
      window_ = 0;
      continue;
    }
    // A real drag of 400 x 300 pixels to the south-east, inland: the map
    // follows the pointer, new units arrive, and what was on screen before
    // moved with the drag.
    const size_t ended_before_drag = EndScreens();
    x_testing::RunPumping("xdotool mousemove 200 200 mousedown 1 mousemove 400 350 mousemove 600 500 mouseup 1");
    WaitForEndOfScreen(ended_before_drag);
    EXPECT_FALSE(dragging_) << "the release arrived";
    const x_testing::Picture after = x_testing::Screenshot(folder / "tokyo-1024x768-dragged.png", &area);
    ASSERT_EQ(after.width, place.width);
    for (const RECT& unit : UnitRects(window.get())) EXPECT_FALSE(after.Only(kBackground, unit));
    int same = 0, compared = 0;
    for (int y = 0; y < 468; y += 7) {
      for (int x = 0; x < 624; x += 7) {
        ++compared;
        same += before.At(x, y) == after.At(x + 400, y + 300);
      }
    }
    EXPECT_GT(same, compared * 95 / 100) << "the map moved with the pointer";
    control_->SetSite(nullptr);
    window_ = 0;
  }
}

}  // namespace
}  // namespace fenric_map
