// The sub map beside the main map on a real X server, both over their real
// engine chains on the loader program, with the map service stand-in on
// loopback: the sub map shows the main map's surroundings at eight times its
// scale with the frame of the main map's view on it, and a drag on the sub
// map moves the main map. The main map shows its centre mark and icon. The main map is created by class identifier, as
// the frame creates it. Both maps fill in again after the loader program is
// killed. The screenshots are kept in the build tree
// (artifacts/TarkelSubMap_x_test/).
#include "sub_map_window.h"

#include <interfaces/login.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <rpc/transport.h>
#include <user/geometry.h>
#include <user/user.h>
#include <zn_fakes/app_parts.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/map_service_settings.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "loader_program.h"
#include "servers.h"
#include "x_session.h"

namespace {

using automation::Bstr;
using Component = zn_fakes::FakeFrame::Component;

constexpr LONG kPositionsPerDegree = 921600;
constexpr uint32_t kFrameColour = 0xC5003F;  // 0xRRGGBB

// Both maps show their centre marks.
class CentreMarkProfile : public com::Object<zn_fakes::IZORUserProfileStub> {
 public:
  HRESULT get_CenterMark(VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_TRUE;
    return S_OK;
  }
};

// The sub map, counting the screens its plot control has finished.
class SubMap : public tarkel_sub_map::TarkelSubMapWindow {
 public:
  HRESULT OnEndScreen() override {
    ++ended_screens;
    return TarkelSubMapWindow::OnEndScreen();
  }
  int ended_screens = 0;
};

HWND WindowOf(IUnknown* map) {
  LONG handle = 0;
  if (auto window = com::QueryTo<IWindowHandle>(map)) window->GetWindowHandle(&handle);
  return static_cast<HWND>(handle);
}

// The map area of a map window in screen coordinates.
RECT ScreenBody(ITarkelMapWindow* map) {
  RECT body{};
  map->GetViewRange(&body);
  POINT corners[] = {{body.left, body.top}, {body.right, body.bottom}};
  for (POINT& corner : corners) ClientToScreen(WindowOf(map), &corner);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class SubMapXTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    x_testing::Presenter();
    ASSERT_TRUE(zn_testing::PointMapWindowsAt(port_));
    CLSID skin_class{}, main_map_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelMainMapWindow", &main_map_class), S_OK);
    ASSERT_EQ(com::CreateInstance(main_map_class, &main_map_), S_OK);
    frame_->SetComponent(Component::SkinManager, skin_.Get());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
    frame_->SetComponent(Component::UserProfile, profile_->GetUnknown());
    frame_->SetComponent(Component::TarkelMainMap, main_map_.Get());
    frame_->SetComponent(Component::TarkelSubMap, static_cast<ITarkelMapWindow*>(sub_map_.Get()));
  }
  void TearDown() override {
    frame_->Destroy(Bstr(u"TarkelSubMap").Get());
    frame_->Destroy(Bstr(u"TarkelMainMap").Get());
    sub_map_->SetSite(nullptr);
    if (auto sited = com::QueryTo<IObjectWithSite>(main_map_.Get())) sited->SetSite(nullptr);
    frame_->SetComponent(Component::TarkelMainMap, nullptr);
    frame_->SetComponent(Component::TarkelSubMap, nullptr);
    LoaderProgramTest::TearDown();
  }

  // Screens finished by the main map: the frame hears of every map's.
  int MainMapEndedScreens() const {
    const auto& calls = frame_->calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "ProcessRunning(0)")) - sub_map_->ended_screens;
  }

  // As the frame starts: the main map sited first (it hears every broadcast
  // first), the skin loaded, the main window made, the sub map owned by it;
  // then both shown at Tokyo Station until their first screens have ended.
  void ShowBothMaps() {
    auto main_sited = com::QueryTo<IObjectWithSite>(main_map_.Get());
    ASSERT_TRUE(main_sited);
    ASSERT_EQ(main_sited->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(sub_map_->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(SOURCE_DIR) + "/data/Skin/Standard.xml").Get()), S_OK);
    frame_->Create(Bstr(u"TarkelMainMap").Get(), 0);
    const HWND main_window = WindowOf(main_map_.Get());
    ASSERT_TRUE(IsWindow(main_window));
    frame_->Create(Bstr(u"TarkelSubMap").Get(), static_cast<UINT>(main_window));
    ASSERT_TRUE(IsWindow(WindowOf(static_cast<ITarkelMapWindow*>(sub_map_.Get()))));

    frame_->SetRealScale(25000);
    frame_->SetPosition(static_cast<LONG>(139.7671 * kPositionsPerDegree),
                        static_cast<LONG>(35.6812 * kPositionsPerDegree));
    frame_->Show(Bstr(u"TarkelMainMap").Get());
    frame_->Show(Bstr(u"TarkelSubMap").Get());
    x_testing::PumpUntil([&] { return MainMapEndedScreens() > 0 && sub_map_->ended_screens > 0; });
  }

  LONG MainLongitude() const {
    LONG longitude = 0;
    main_map_->get_Longitude(&longitude);
    return longitude;
  }

  zn_testing::ScopedRegistryRoot registry_{true};
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<ITarkelMapWindow> main_map_;
  com::ComPtr<SubMap> sub_map_ = com::Make<SubMap>();
  com::ComPtr<zn_fakes::CompletedLogin> login_ = com::Make<zn_fakes::CompletedLogin>();
  com::ComPtr<CentreMarkProfile> profile_ = com::Make<CentreMarkProfile>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
};

TEST_F(SubMapXTest, FollowsTheMainMapAtEightTimesItsScaleFramesItsViewAndDragsIt) {
  ShowBothMaps();
  const HWND main_window = WindowOf(main_map_.Get());

  LONG main_scale = 0, sub_scale = 0;
  main_map_->get_RealScale(&main_scale);
  sub_map_->get_RealScale(&sub_scale);
  EXPECT_EQ(main_scale, 25000);
  EXPECT_EQ(sub_scale, 200000);

  // The sub map lies over the main map's body, so one picture of the main
  // window shows both.
  RECT screen;
  GetWindowRect(main_window, &screen);
  const x_testing::Picture picture =
      x_testing::Screenshot(x_testing::ArtifactFolder("TarkelSubMap_x_test") / "sub-map.png", &screen);
  ASSERT_EQ(picture.width, screen.right - screen.left);
  const RECT sub_body = ScreenBody(sub_map_.Get());
  ASSERT_GT(sub_body.right - sub_body.left, 100);
  ASSERT_GT(sub_body.bottom - sub_body.top, 100);
  ASSERT_GE(sub_body.left, screen.left);
  ASSERT_LE(sub_body.right, screen.right);

  // A map in the sub map's body, and on it the main view's frame: the main
  // body's size over eight, centred. The centre mark in the middle has the
  // frame's colour too and is left out.
  std::set<uint32_t> colours;
  RECT frame{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  const LONG centre_x = (sub_body.left + sub_body.right) / 2, centre_y = (sub_body.top + sub_body.bottom) / 2;
  for (LONG y = sub_body.top; y < sub_body.bottom; ++y) {
    for (LONG x = sub_body.left; x < sub_body.right; ++x) {
      const uint32_t colour = picture.At(x - screen.left, y - screen.top);
      colours.insert(colour);
      const bool in_centre_mark = std::abs(x - centre_x) <= 16 && std::abs(y - centre_y) <= 16;
      if (colour != kFrameColour || in_centre_mark) continue;
      frame = {std::min(frame.left, x), std::min(frame.top, y), std::max(frame.right, x + 1),
               std::max(frame.bottom, y + 1)};
    }
  }
  EXPECT_GT(colours.size(), 8u) << "the sub map shows a map, not a plain fill";
  const RECT main_body = ScreenBody(main_map_.Get());
  EXPECT_NEAR(frame.right - frame.left, (main_body.right - main_body.left) / 8, 2);
  EXPECT_NEAR(frame.bottom - frame.top, (main_body.bottom - main_body.top) / 8, 2);
  EXPECT_NEAR((frame.left + frame.right) / 2, centre_x, 2);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, centre_y, 2);

  // The main map's centre mark: its two halves' arms cross on the body's
  // centre.
  const LONG main_x = (main_body.left + main_body.right) / 2 - screen.left;
  const LONG main_y = (main_body.top + main_body.bottom) / 2 - screen.top;
  EXPECT_EQ(picture.At(main_x - 10, main_y), kFrameColour);
  EXPECT_EQ(picture.At(main_x + 10, main_y), kFrameColour);
  EXPECT_EQ(picture.At(main_x, main_y + 8), kFrameColour);
  // The main window's icon reaches the native window in both sizes.
  const std::string icon = x_testing::RunPumping("xprop -id " + x_testing::WindowId(main_window) + " _NET_WM_ICON");
  EXPECT_NE(icon.find("32 x 32"), std::string::npos) << icon;
  EXPECT_NE(icon.find("16 x 16"), std::string::npos) << icon;

  // Dragging the sub map 40 pixels to the right moves the main map's centre
  // by what 40 of the sub map's pixels span, westward.
  VARIANT at_press, at_release, latitude;
  RECT sub_client{};
  sub_map_->GetViewRange(&sub_client);
  const LONG press_x = (sub_client.left + sub_client.right) / 2, press_y = (sub_client.top + sub_client.bottom) / 2;
  ASSERT_EQ(sub_map_->GetMapPoint(press_x, press_y, sub_scale, &at_press, &latitude), S_OK);
  ASSERT_EQ(sub_map_->GetMapPoint(press_x + 40, press_y, sub_scale, &at_release, &latitude), S_OK);
  const LONG expected = MainLongitude() - (at_release.lVal - at_press.lVal);
  const auto command = "xdotool mousemove " + std::to_string(centre_x) + " " + std::to_string(centre_y) +
                       " mousedown 1 mousemove_relative 20 0 mousemove_relative 20 0 mouseup 1";
  x_testing::RunPumping(command);
  x_testing::PumpUntil([&] { return MainLongitude() == expected; });
  LONG sub_longitude = 0;
  sub_map_->get_Longitude(&sub_longitude);
  EXPECT_EQ(sub_longitude, expected);
}

// How many colours a map's body shows in `picture` of the screen rectangle
// `screen`.
size_t BodyColours(ITarkelMapWindow* map, const x_testing::Picture& picture, const RECT& screen) {
  const RECT body = ScreenBody(map);
  std::set<uint32_t> colours;
  for (LONG y = body.top; y < body.bottom; y += 3)
    for (LONG x = body.left; x < body.right; x += 3) colours.insert(picture.At(x - screen.left, y - screen.top));
  return colours.size();
}

// Waits until the process `pid` has ended.
void WaitUntilGone(pid_t pid) {
  rpc::UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!process) return;  // gone already
  pollfd ended{process.get(), POLLIN, 0};
  while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
}

// The loader program killed three times while both maps show: each time both
// fill in at a place neither has shown, with the units asked of a new loader
// that has the main map's settings. Moving before the maps have heard of the
// loss has the first requests fail on the dead one; they are asked again.
TEST_F(SubMapXTest, BothMapsFillInAgainAfterTheLoaderProgramIsKilled) {
  ShowBothMaps();
  const HWND main_window = WindowOf(main_map_.Get());
  struct Place {
    const char* name;
    double longitude, latitude;
  };
  const Place places[] = {{"osaka", 135.5023, 34.6937}, {"fukuoka", 130.4017, 33.5902}, {"sapporo", 141.3545, 43.0621}};
  std::set<pid_t> loaders;
  for (const Place& place : places) {
    const std::vector<pid_t> running = loader_testing::LoaderPids();
    ASSERT_EQ(running.size(), 1u) << place.name;
    loaders.insert(running[0]);
    ::kill(running[0], SIGKILL);
    WaitUntilGone(running[0]);

    const int main_before = MainMapEndedScreens(), sub_before = sub_map_->ended_screens;
    frame_->SetPosition(static_cast<LONG>(place.longitude * kPositionsPerDegree),
                        static_cast<LONG>(place.latitude * kPositionsPerDegree));
    // Each time both maps have ended a screen since the move, a picture shows
    // whether both bodies hold a map, not a plain fill.
    int main_seen = main_before, sub_seen = sub_before;
    bool filled = false;
    RECT screen{};
    x_testing::PumpUntil([&] {
      if (MainMapEndedScreens() == main_seen && sub_map_->ended_screens == sub_seen) return false;
      main_seen = MainMapEndedScreens();
      sub_seen = sub_map_->ended_screens;
      if (main_seen == main_before || sub_seen == sub_before) return false;
      GetWindowRect(main_window, &screen);
      const x_testing::Picture picture = x_testing::Screenshot(
          x_testing::ArtifactFolder("TarkelSubMap_x_test") / (std::string("after-kill-") + place.name + ".png"),
          &screen);
      filled = BodyColours(main_map_.Get(), picture, screen) > 8 &&
               BodyColours(static_cast<ITarkelMapWindow*>(sub_map_.Get()), picture, screen) > 8;
      return filled;
    });
    EXPECT_TRUE(filled) << place.name;
  }
  const std::vector<pid_t> last = loader_testing::LoaderPids();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(loaders.count(last[0]), 0u) << "a new loader serves the maps";
}

}  // namespace
