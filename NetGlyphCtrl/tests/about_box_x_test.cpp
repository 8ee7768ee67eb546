// The control's About box on a real X server: opened through AboutBox on the
// control loaded from its library, over the active window, with its caption
// (also as the X window's name) and the library's build number, photographed into
// artifacts/NetGlyphCtrl_about_x_test/ and closed by a real click on OK.
#include "about_box.h"

#include <NetGlyphCtrl/NetGlyphCtrl.h>
#include <com/activation.h>
#include <user/presenter.h>
#include <user/user.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "x_session.h"

namespace {

constexpr UINT kRunStep = WM_APP + 1;

// The active top-level window the box is owned by; its posted messages run
// test steps inside the box's modal loop.
class Owner {
 public:
  Owner() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &Procedure;
    info.lpszClassName = u"NetGlyphAboutOwner";
    RegisterClassExW(&info);
    window_ = CreateWindowExW(0, info.lpszClassName, u"", WS_POPUP, 200, 150, 600, 400, 0, 0, 0, nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetActiveWindow(window_);
  }
  ~Owner() {
    DestroyWindow(window_);
    UnregisterClassW(u"NetGlyphAboutOwner", 0);
  }
  HWND window() const { return window_; }
  void Post(std::function<void()> step) {
    step_ = std::move(step);
    PostMessageW(window_, kRunStep, reinterpret_cast<WPARAM>(&step_), 0);
  }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunStep) {
      (*reinterpret_cast<std::function<void()>*>(wparam))();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = 0;
  std::function<void()> step_;
};

std::u16string TextOf(HWND window) {
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

TEST(NetGlyphAboutBox, ShowsTheCaptionAndTheLibrarysBuildAndClosesOnOk) {
  x_testing::Presenter();  // before any window
  Owner owner;
  com::ComPtr<INetGlyphCtrl> control;
  ASSERT_EQ(com::CreateInstance(CLSID_NetGlyphCtrl, &control), S_OK);

  bool shown = false;
  owner.Post([&] {
    const HWND box = GetActiveWindow();
    ASSERT_NE(box, owner.window());
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner.window());
    UpdateWindow(box);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(box) + " | grep -q IsViewable", &status);
    ASSERT_EQ(status, 0) << "the box is not mapped";
    RECT rect{};
    GetWindowRect(box, &rect);
    x_testing::Screenshot(x_testing::ArtifactFolder("NetGlyphCtrl_about_x_test") / "about.png", &rect);
    EXPECT_EQ(TextOf(box), u"About NetGlyphCtrl");
    EXPECT_EQ(x_testing::RunPumping("xdotool getwindowname " + x_testing::WindowId(box)), "About NetGlyphCtrl\n");
    EXPECT_EQ(TextOf(GetDlgItem(box, net_glyph::kBuildStatic)), u"(Build " EXPECTED_BUILD u")");
    // Centred over the owner.
    RECT owner_rect{};
    GetWindowRect(owner.window(), &owner_rect);
    EXPECT_NEAR((rect.left + rect.right) / 2, (owner_rect.left + owner_rect.right) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, (owner_rect.top + owner_rect.bottom) / 2, 1);
    shown = true;

    RECT ok{};
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    x_testing::RunPumping("xdotool mousemove " + std::to_string((ok.left + ok.right) / 2) + " " +
                              std::to_string((ok.top + ok.bottom) / 2) + " click 1",
                          &status);
    EXPECT_EQ(status, 0);
  });
  EXPECT_EQ(control->AboutBox(), S_OK);
  EXPECT_TRUE(shown);
}

}  // namespace
