// The map access object as the site of a map plot control: the control's
// worker thread asks it for units from local packages, and the view the
// control paints shows them as Pillow composes them.
#include "fake_provider.h"
#include "krt_access_ctrl.h"
#include "map_access_ctrl.h"
#include "package_support.h"
#include "plot_fixtures.h"
#include "test_window.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/site.h>
#include <user/queue.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

namespace {

using fenric_map_test::Surface;
using krt_test::MakePackage;
using krt_test::Tile;

// Two units side by side at 1:25,000 (local level 8), on the plot grid.
constexpr LONG kScale = 25000;
constexpr int kLevel = 8;
constexpr int kUnitX = 0x1A800 + 32 * 1100, kUnitY = 0x4400 + 32 * 1000;

std::string Oracle() { return std::string(ZN_PYTHON) + " " UNIT_ORACLE " "; }

TEST(MapAccessAsPlotSite, TheControlPaintsTheLocalUnits) {
  zn_testing::TempDir dir;
  const auto gif = dir.path() / "tile.gif";
  const auto maps = dir.path() / "maps";
  std::filesystem::create_directory(maps);
  zn_testing::RunCommand(Oracle() + "tile " + gif.string() + " 320 240 4");
  // The west unit covered, the east one partly.
  const std::string payload = ", \"gif\": \"" + gif.string() + "\"";
  MakePackage(maps / "a.krt", "{\"chunks\": [" + Tile(kLevel, kUnitX, kUnitY, 0, 0, payload) + ", " +
                                  Tile(kLevel, kUnitX + 32, kUnitY, 37, 21, payload) + "]}");
  auto local = com::Make<fenric_krt::KrtAccessCtrl>();
  auto access = com::Make<fenric_access::MapAccessCtrl>(local, com::Make<access_test::FakeProvider>("vector"));
  com::ComPtr<IKRTAccessCtrl> settings;
  ASSERT_EQ(access->GetKRTSite(IKRTAccessCtrl::iid, settings.ReleaseAndGetVoidAddress()), S_OK);
  settings->put_KRTFolder(automation::Bstr::FromUtf8(maps.string()).Get());
  settings->put_BackColor(0x00336699);
  access->Refresh();
  local->WaitForScan();

  // The control, created by its class, centred on the units' common edge.
  com::ComPtr<IMapPlotCtrl> control;
  ASSERT_EQ(com::CreateInstance(CLSID_MapPlotCtrl, &control, CLSCTX_INPROC_SERVER), S_OK);
  auto recorder = com::Make<fenric_map_test::EventRecorder>();
  fenric_map_test::AdviseEvents(control.Get(), recorder.Get());
  control->put_Longitude((kUnitX + 32) * 900);
  control->put_Latitude((kUnitY + 16) * 600);
  control->put_RealScale(kScale);
  com::ComPtr<IObjectWithSite> with_site = com::QueryTo<IObjectWithSite>(control.Get());
  ASSERT_EQ(with_site->SetSite(access->GetUnknown()), S_OK);

  fenric_map_test::TestWindow window;
  Surface surface(640, 240);
  RECTL bounds{0, 0, 640, 240};
  ASSERT_EQ(control->MapDraw(static_cast<LONG>(window.get()), static_cast<LONG>(surface.dc()), &bounds), S_OK);
  recorder->on_event = [](const std::string& event) {
    if (event == "EndScreen") PostQuitMessage(0);
  };
  MSG message;
  while (GetMessageW(&message, 0, 0, 0) > 0) DispatchMessageW(&message);
  recorder->on_event = nullptr;
  ASSERT_EQ(control->MapDraw(static_cast<LONG>(window.get()), static_cast<LONG>(surface.dc()), &bounds), S_OK);
  with_site->SetSite(nullptr);

  const auto expected_path = dir.path() / "expected.rgb";
  const struct {
    const char* name;
    int left;
    std::string tile;  // where the tile lands in the unit
  } units[] = {{"the covered unit", 0, "0 0 320 240"}, {"the partial unit", 320, "37 21 357 261"}};
  for (const auto& unit : units) {
    SCOPED_TRACE(unit.name);
    zn_testing::RunCommand(Oracle() + "compose " + expected_path.string() + " 153 102 51 " + gif.string() + " " +
                           unit.tile);
    const std::string expected = zn_testing::ReadBytes(expected_path);
    ASSERT_EQ(expected.size(), 320u * 240 * 3);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const auto* rgb = reinterpret_cast<const uint8_t*>(expected.data()) + (y * 320 + x) * 3;
        differing += surface.Pixel(unit.left + x, y) != RGB(rgb[0], rgb[1], rgb[2]);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
