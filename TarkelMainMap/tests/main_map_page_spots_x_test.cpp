// Spots a page asks for, on the main map on a real X server: an installed
// page in the HTML pane (the real component, in the real web engine) makes a
// position list by its programmatic identifier and hands it to the frame's
// AddSpot through window.external; the main map (over its real engine chain,
// the overlay control, the loader program and the map service stand-in)
// shows the place as an icon of its overlay control, and a real click from
// xdotool on the icon is reported by the overlay control. The pictures are
// kept in the build tree (artifacts/TarkelMainMap_page_spots_x_test/).
#include <interfaces/function_html.h>
#include <interfaces/input_object.h>

#include <automation/bstr.h>
#include <browser/web_browser.h>
#include <com/activation.h>
#include <kernel/codepage.h>
#include <user/geometry.h>
#include <user/user.h>
#include <zn_fakes/app_parts.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/map_service_settings.h>
#include <zn_testing/oracle.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "loader_program.h"
#include "main_map_window.h"
#include "servers.h"
#include "x_session.h"

namespace tarkel_main_map {
namespace {

namespace fs = std::filesystem;
using automation::Bstr;
using Component = zn_fakes::FakeFrame::Component;

constexpr LONG kPositionsPerDegree = 921600;
constexpr DISPID kLeftClickedObject = 1;
// Where the main map places spot icons from their place.
constexpr POINT kSpotIconOffset{10, -9};
constexpr char16_t kSpotTitle[] = u"ページの地点";

class MainMapPageSpotsXTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  static void SetUpTestSuite() {
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
  }

  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    ASSERT_TRUE(zn_testing::PointMapWindowsAt(port_));
    skin_ = com::QueryTo<ITarkelSkin>(zn_fakes::CreateByProgId(u"Vlr.ZendraNet.App.TarkelSkin").Get());
    ASSERT_TRUE(skin_);
    product_folder_->folder = root_.path().string();
    frame_->SetComponent(Component::SkinManager, skin_.Get());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
    frame_->SetComponent(Component::UserFolder, data_folder_->GetUnknown());
    frame_->SetComponent(Component::ProductFolder, product_folder_->GetUnknown());
    ASSERT_EQ(map_->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(SOURCE_DIR) + "/data/Skin/Standard.xml").Get()), S_OK);
  }
  void TearDown() override {
    if (pane_) com::QueryTo<ITarkelFunctionHTML>(pane_.Get())->put_ParentUnknown(nullptr);
    if (pane_window_) DestroyWindow(pane_window_);
    if (map_->window()) frame_->Destroy(Bstr(u"TarkelMainMap").Get());
    map_->SetSite(nullptr);
    LoaderProgramTest::TearDown();
  }

  size_t EndedScreens() const {
    return std::count(frame_->calls().begin(), frame_->calls().end(), "ProcessRunning(0)");
  }
  POINT PositionAt(POINT client) {
    VARIANT longitude, latitude;
    VariantInit(&longitude);
    VariantInit(&latitude);
    LONG scale = 0;
    map_->get_RealScale(&scale);
    EXPECT_EQ(map_->GetMapPoint(client.x, client.y, scale, &longitude, &latitude), S_OK);
    return {longitude.lVal, latitude.lVal};
  }
  x_testing::Picture Picture(const std::string& name) {
    RECT screen;
    GetWindowRect(map_->window(), &screen);
    return x_testing::Screenshot(x_testing::ArtifactFolder("TarkelMainMap_page_spots_x_test") / name, &screen);
  }

  // The HTML pane in a window of its own right of the main map, showing
  // `page`, an installed page.
  void ShowPage(const fs::path& page) {
    RECT map_rect;
    GetWindowRect(map_->window(), &map_rect);
    pane_window_ = CreateWindowExW(0, u"STATIC", u"function", WS_POPUP, map_rect.right + 20, map_rect.top, 320, 240, 0,
                                   0, 0, nullptr);
    ASSERT_TRUE(pane_window_);
    ShowWindow(pane_window_, SW_SHOW);
    pane_ = zn_fakes::CreateByProgId(u"Vlr.ZendraNet.App.TarkelHtmlCtrl");
    ASSERT_TRUE(pane_);
    RECT rect{0, 0, 320, 240};
    LONG window = 0;
    ASSERT_EQ(com::QueryTo<IHostedControl>(pane_.Get())
                  ->CreateControlWindow(static_cast<LONG>(pane_window_), 202, &rect, &window),
              S_OK);
    ASSERT_EQ(com::QueryTo<ITarkelFunctionHTML>(pane_.Get())->put_ParentUnknown(frame_->site()), S_OK);
    ASSERT_EQ(com::QueryTo<IApplicationListener>(pane_.Get())
                  ->OnShowFunctionWindow(Bstr::FromUtf8("file://" + page.string()).Get(), VARIANT_TRUE),
              S_OK);
  }

  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir cache_;
  zn_testing::TempDir root_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<zn_fakes::CompletedLogin> login_ = com::Make<zn_fakes::CompletedLogin>();
  com::ComPtr<zn_fakes::UserFolders> data_folder_ = com::Make<zn_fakes::UserFolders>(cache_.path().u16string());
  com::ComPtr<zn_fakes::FakeProductFolder> product_folder_ = com::Make<zn_fakes::FakeProductFolder>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<MainMapWindow> map_ = com::Make<MainMapWindow>();
  com::ComPtr<IUnknown> pane_;
  HWND pane_window_ = 0;
};

TEST_F(MainMapPageSpotsXTest, ASpotFromAPageShowsOnTheMapAndTakesClicks) {
  frame_->OpenMapWindow(
      u"TarkelMainMap", 25000,
      POINT{static_cast<LONG>(139.7671 * kPositionsPerDegree), static_cast<LONG>(35.6812 * kPositionsPerDegree)});
  x_testing::PumpUntil([&] { return EndedScreens() > 0; });
  RECT body{};
  ASSERT_EQ(map_->GetViewRange(&body), S_OK);

  INetGlyphCtrl* overlay = map_->Overlay();
  ASSERT_TRUE(overlay);
  const auto sink = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(com::QueryTo<IConnectionPointContainer>(overlay)->FindConnectionPoint(DIID__INetGlyphCtrlEvents,
                                                                                  point.GetAddressOf()),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  const auto events = [&](DISPID id) {
    return std::count_if(sink->events().begin(), sink->events().end(),
                         [&](const zn_testing::RecordedEvent& e) { return e.dispid == id; });
  };

  // A red 32 x 32 icon written by ImageMagick, and the page that shows it
  // at a place up and right of the map's centre.
  const fs::path icon = root_.path() / "spot.ico";
  zn_testing::RunCommand("/usr/bin/convert -size 32x32 xc:red -define icon:auto-resize=32 ICO:'" + icon.string() + "'");
  ASSERT_TRUE(fs::exists(icon));
  const POINT spot_pixel{(body.left + body.right) / 2 + 80, (body.top + body.bottom) / 2 - 60};
  const POINT spot = PositionAt(spot_pixel);
  const fs::path page = root_.path() / "Plugins" / "Spots" / "spots.html";
  fs::create_directories(page.parent_path());
  std::ofstream(page) << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>spots<script>\n"
                      << "var cmd = external.ApplicationCmdPtr;\n"
                      << "var spots = new ActiveXObject('Vlr.ZendraNet.App.TarkelPosition.1');\n"
                      << "spots.Add(" << spot.x << ", " << spot.y << ", 25000, '"
                      << kernel::Utf16ToUtf8Lossy(kSpotTitle) << "', '" << icon.string() << "');\n"
                      << "cmd.AddSpot(spots);\n"
                      << "cmd.Navigate('spots added: ' + spots.Count);\n"
                      << "</script></body></html>\n";
  ShowPage(page);
  x_testing::PumpUntil(
      [&] { return std::count(frame_->calls().begin(), frame_->calls().end(), "Navigate(\"spots added: 1\")") > 0; });
  EXPECT_EQ(std::count(frame_->calls().begin(), frame_->calls().end(), "AddSpot(object)"), 1);

  // The icon, centred beside the place, in red on the map once the map has
  // drawn again.
  const POINT icon_centre{spot_pixel.x + kSpotIconOffset.x, spot_pixel.y + kSpotIconOffset.y};
  x_testing::Picture picture = Picture("1-spot.png");
  while (picture.At(icon_centre.x, icon_centre.y) != 0xFF0000u) picture = Picture("1-spot.png");
  EXPECT_EQ(picture.At(icon_centre.x + 6, icon_centre.y - 6), 0xFF0000u) << "the spot's icon";

  // A real click on the icon: the overlay control reports its object, whose
  // label is the title the page gave.
  POINT screen = icon_centre;
  ClientToScreen(map_->window(), &screen);
  int status = -1;
  x_testing::RunPumping("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click 1",
                        &status);
  ASSERT_EQ(status, 0);
  x_testing::PumpUntil([&] { return events(kLeftClickedObject) > 0; });
  const auto clicked = std::find_if(sink->events().begin(), sink->events().end(),
                                    [](const zn_testing::RecordedEvent& e) { return e.dispid == kLeftClickedObject; });
  ASSERT_EQ(clicked->args.size(), 1u);
  Bstr label;
  ASSERT_EQ(overlay->GetLabelName(clicked->args[0].AsInt(), label.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(label.View(), kSpotTitle);
  point->Unadvise(cookie);
}

}  // namespace
}  // namespace tarkel_main_map
