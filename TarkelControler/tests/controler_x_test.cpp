// The controller on a real X server, skinned with the installed skin and
// sited on a fake frame: xdotool's pointer holds a direction button and
// clicks the ON switch, and the frame receives the move and the login
// request. The picture of the panel goes to artifacts/TarkelControler_x_test/
// in the build tree.
#include "controler_dialog.h"
#include "controler_tooltip.h"
#include "controler_window.h"

#include <interfaces/login.h>
#include <interfaces/map_window.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <user/input.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/interface_stubs.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "x_session.h"

namespace tarkel_controler {
namespace {

using automation::Bstr;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using Component = zn_fakes::FakeFrame::Component;

class MainMapStandIn : public com::Object<zn_fakes::ITarkelMapWindowStub> {
 public:
  HRESULT get_RealScale(LONG* pVal) override {
    *pVal = 25000;
    return S_OK;
  }
};

class Offline : public com::Object<automation::DualImpl<IZELRivurudev>> {
 public:
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_TempKey(BSTR* pVal) override { return automation::CopyTextOut(u"", pVal); }
};

// The centre of a control on the screen, as xdotool takes it.
std::string Centre(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2);
}

class ControlerXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x_testing::Presenter();
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    frame_->SetComponent(Component::SkinManager, skin_.Get());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
    frame_->SetComponent(Component::TarkelMainMap, main_map_->GetUnknown());
    // As the frame starts: the panel sited, the skin loaded, the window
    // made, the home scale broadcast, the window shown.
    ASSERT_EQ(controler_->SetSite(frame_->site()), S_OK);
    const char* source = std::getenv("ZN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(source) + "/data/Skin/Standard.xml").Get()), S_OK);
    frame_->Create(Bstr(kWindowId).Get(), 0);
    dialog_ = controler_->dialog();
    ASSERT_TRUE(IsWindow(dialog_));
    frame_->SetRealScale(25000);
    frame_->Show(Bstr(kWindowId).Get());
    UpdateWindow(dialog_);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(dialog_) + " | grep -q IsViewable", &status);
    ASSERT_EQ(status, 0) << "not mapped";
  }
  void TearDown() override {
    frame_->Destroy(Bstr(kWindowId).Get());
    controler_->SetSite(nullptr);
  }

  // Runs xdotool, then the loop until the frame has received `call`.
  void Xdotool(const std::string& arguments, const std::string& call) {
    int status = -1;
    x_testing::RunPumping("xdotool " + arguments, &status);
    ASSERT_EQ(status, 0) << arguments;
    x_testing::PumpUntil(
        [&] { return std::find(frame_->calls().begin(), frame_->calls().end(), call) != frame_->calls().end(); });
  }

  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<Offline> login_ = com::Make<Offline>();
  com::ComPtr<MainMapStandIn> main_map_ = com::Make<MainMapStandIn>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<TarkelControlerWindow> controler_ = com::Make<TarkelControlerWindow>();
  HWND dialog_ = 0;
};

TEST_F(ControlerXTest, HoldingADirectionMovesTheMapAndOnAsksForALogin) {
  // The skin sizes the panel to its item.
  RECT panel;
  GetWindowRect(dialog_, &panel);
  EXPECT_EQ(panel.right - panel.left, 152);
  EXPECT_EQ(panel.bottom - panel.top, 402);

  const HWND north_east = GetDlgItem(dialog_, kNorthEast);
  Xdotool("mousemove " + Centre(north_east) + " mousedown 1", "MoveMap(45, 30, 1)");
  // Released away from the button: the move stops all the same.
  Xdotool("mousemove " + std::to_string(panel.right + 40) + " " + std::to_string(panel.top + 40) + " mouseup 1",
          "MoveMap(45, 30, 3)");

  Xdotool("mousemove " + Centre(GetDlgItem(dialog_, kOnline)) + " click 1", "RequestRivurudev(-1)");
  frame_->ClearCalls();
  Xdotool("mousemove " + Centre(GetDlgItem(dialog_, kZoomIn)) + " click 1", "SetRealScale(12500)");
  EXPECT_EQ(std::count(frame_->calls().begin(), frame_->calls().end(), "SetRealScale(12500)"), 1)
      << "one click, one command";

  // Resting over Quit shows its tip. The zoom button holds the capture
  // while hovered: the pointer leaves it first, so that it lets go.
  const HWND zoom_in = GetDlgItem(dialog_, kZoomIn);
  int status = -1;
  x_testing::RunPumping("xdotool mousemove " + std::to_string(panel.right + 40) + " " + std::to_string(panel.top + 40),
                        &status);
  ASSERT_EQ(status, 0);
  x_testing::PumpUntil([&] { return GetCapture() != zoom_in; });
  x_testing::RunPumping("xdotool mousemove " + Centre(GetDlgItem(dialog_, kQuit)), &status);
  ASSERT_EQ(status, 0);
  const HWND tip = controler_->tooltip_window();
  // The tooltip window's text is the tip it shows.
  x_testing::PumpUntil([&] {
    char16_t text[64] = {};
    GetWindowTextW(tip, text, 64);
    return IsWindowVisible(tip) && std::u16string(text) == ToolTipText(kQuit);
  });
  RECT tip_rect;
  GetWindowRect(tip, &tip_rect);
  x_testing::Screenshot(x_testing::ArtifactFolder("TarkelControler_x_test") / "quit-tip.png", &tip_rect);

  // The login completes: the switch shows ON.
  frame_->CompletedRivurudev(VARIANT_TRUE);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kOnline), BST_CHECKED);
  const x_testing::Picture picture =
      x_testing::Screenshot(x_testing::ArtifactFolder("TarkelControler_x_test") / "controler.png", &panel);
  ASSERT_EQ(picture.width, 152);
  std::set<uint32_t> colours;
  for (int y = 0; y < picture.height; y += 2)
    for (int x = 0; x < picture.width; x += 2) colours.insert(picture.At(x, y));
  EXPECT_GT(colours.size(), 20u) << "the panel shows the skin's pictures";
}

}  // namespace
}  // namespace tarkel_controler
