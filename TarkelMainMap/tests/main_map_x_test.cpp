// The main map on a real X server over its real engine chain: the plot
// control and the vector map object created by class identifier, the loader
// program started on demand, and the map service stand-in on loopback, which
// the per-user registry points the window at. The window is skinned with
// the installed skin; the screenshot is kept in the build tree
// (artifacts/TarkelMainMap_x_test/).
#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <skin_window/skin_text_label.h>
#include <user/geometry.h>
#include <user/user.h>
#include <zn_fakes/app_parts.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/gdi_handles.h>
#include <zn_testing/map_service_settings.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "fake_glyph.h"
#include "loader_program.h"
#include "main_map_window.h"
#include "servers.h"
#include "x_session.h"

namespace tarkel_main_map {
namespace {

using automation::Bstr;
using Component = zn_fakes::FakeFrame::Component;

constexpr LONG kPositionsPerDegree = 921600;

// The display settings: the scale bar shown.
class ScaleBarProfile : public com::Object<zn_fakes::IZORUserProfileStub> {
 public:
  HRESULT get_LGage(VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_TRUE;
    return S_OK;
  }
};

// The pixels of the skin's label `id` in `picture` (of the whole window)
// that differ from the label as it draws `text` by itself.
int DifferingFromLabel(ITarkelSkin* skin, const char16_t* id, std::u16string_view text,
                       const x_testing::Picture& picture) {
  auto label = com::Make<skin_window::SkinTextLabel>();
  label->SetObjectID(Bstr(id).Get());
  label->SetSkin(skin);
  label->OnImageChanged();
  label->OnLayoutChanged(Bstr(u"MainWindow").Get());
  const RECT rect = label->rect();
  EXPECT_GT(rect.right - rect.left, 20) << Bstr(id).ToUtf8();
  gdi::ScopedObject section(zn_testing::MakeRgbSection(picture.width, picture.height));
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedSelection selected(dc.get(), section.get());
  label->Draw(dc.get(), u"%s", {text});
  label->SetSkin(nullptr);
  int differing = 0;
  for (LONG y = rect.top; y < rect.bottom; ++y)
    for (LONG x = rect.left; x < rect.right; ++x)
      differing += picture.At(x, y) != zn_testing::SectionPixel(static_cast<HBITMAP>(section.get()), x, y);
  return differing;
}

class MainMapXTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    x_testing::Presenter();
    ASSERT_TRUE(zn_testing::PointMapWindowsAt(port_));
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    frame_->SetComponent(Component::SkinManager, skin_.Get());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
    frame_->SetComponent(Component::UserProfile, profile_->GetUnknown());
  }
  void TearDown() override {
    if (map_->window()) frame_->Destroy(Bstr(u"TarkelMainMap").Get());
    map_->SetSite(nullptr);
    LoaderProgramTest::TearDown();
  }

  size_t EndedScreens() const {
    return std::count(frame_->calls().begin(), frame_->calls().end(), "ProcessRunning(0)");
  }

  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir cache_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  // The overlay control is not part of this test: a stand-in takes its class.
  std::shared_ptr<zn_fakes::EngineCallLog> overlay_log_ = std::make_shared<zn_fakes::EngineCallLog>();
  FakeGlyphClass overlay_{overlay_log_};
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<zn_fakes::CompletedLogin> login_ = com::Make<zn_fakes::CompletedLogin>();
  com::ComPtr<ScaleBarProfile> profile_ = com::Make<ScaleBarProfile>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<MainMapWindow> map_ = com::Make<MainMapWindow>();
};

TEST_F(MainMapXTest, ShowsTheMapOfTheStandInInItsBody) {
  // As the frame starts: its components sited, then the skin loaded.
  ASSERT_EQ(map_->SetSite(frame_->site()), S_OK);
  ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(SOURCE_DIR) + "/data/Skin/Standard.xml").Get()), S_OK);
  frame_->Create(Bstr(u"TarkelMainMap").Get(), 0);
  const HWND window = map_->window();
  ASSERT_TRUE(IsWindow(window));
  frame_->SetRealScale(25000);
  frame_->SetPosition(static_cast<LONG>(139.7671 * kPositionsPerDegree),
                      static_cast<LONG>(35.6812 * kPositionsPerDegree));
  frame_->Show(Bstr(u"TarkelMainMap").Get());
  x_testing::PumpUntil([&] { return EndedScreens() > 0; });

  // The stand-in's name of the place, once the location worker has it, shows
  // in the land-name label.
  automation::Bstr land_name;
  ASSERT_EQ(map_->GetLandName(land_name.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_NE(land_name.ToUtf8().find("東京都"), std::string::npos) << land_name.ToUtf8();
  map_->Redraw();

  RECT body{};
  map_->GetViewRange(&body);
  ASSERT_GT(body.right - body.left, 100);
  ASSERT_GT(body.bottom - body.top, 100);
  RECT screen;
  GetWindowRect(window, &screen);
  const x_testing::Picture picture =
      x_testing::Screenshot(x_testing::ArtifactFolder("TarkelMainMap_x_test") / "main-map.png", &screen);
  ASSERT_EQ(picture.width, screen.right - screen.left);
  std::set<uint32_t> colours;
  for (LONG y = body.top; y < body.bottom; y += 3)
    for (LONG x = body.left; x < body.right; x += 3) colours.insert(picture.At(x, y));
  EXPECT_GT(colours.size(), 8u) << "the body shows a map, not a plain fill";
  // The labels show the stand-in's name of the place, the centre's
  // coordinates and the scale, each as its label draws the text by itself
  // (and not an empty label).
  const std::pair<const char16_t*, std::u16string> labels[] = {
      {u"MainWindow.LandNameText", std::u16string(land_name.View())},
      {u"MainWindow.LonLatText", u"E139.46.1.6 N35.40.52.3"},
      {u"MainWindow.ScaleText", u"1/25,000"},
  };
  for (const auto& [id, text] : labels) {
    EXPECT_EQ(DifferingFromLabel(skin_.Get(), id, text, picture), 0) << Bstr(id).ToUtf8();
    EXPECT_GT(DifferingFromLabel(skin_.Get(), id, u"", picture), 0) << Bstr(id).ToUtf8();
  }
  // The scale bar's upright, 20 pixels in from the body's left edge, is
  // black with a white edge.
  EXPECT_EQ(picture.At(body.left + 20, body.bottom - 30), 0x000000u);
  EXPECT_EQ(picture.At(body.left + 20 - 2, body.bottom - 30), 0xFFFFFFu);
}

}  // namespace
}  // namespace tarkel_main_map
