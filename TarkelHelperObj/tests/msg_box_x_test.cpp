// The component's boxes on a real X server with the default skin: each of
// the six message box layouts and the about box is shown, photographed into
// artifacts/msg_box_x_test/ in the build tree, and closed by a real click
// from xdotool. The picture of each skinned box is checked against the
// box's own surface inside its shape.
#include <TarkelHelperObj/TarkelHelperObj.h>
#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/activation.h>
#include <com/object.h>
#include <com/site.h>
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <interfaces/product_info.h>
#include <user/presenter.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_testing/gdi_handles.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "x_session.h"

namespace {

using automation::Bstr;

constexpr UINT kRunStep = WM_APP + 1;
constexpr uint32_t kDesk = 0x3C6E8C;

// A top-level window painted in the desk colour, which the boxes centre
// over, and whose posted messages run test steps in the box's loop.
class Desk {
 public:
  Desk() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &Procedure;
    info.lpszClassName = u"MsgBoxXTestDesk";
    RegisterClassExW(&info);
    window_ = CreateWindowExW(0, info.lpszClassName, u"", WS_POPUP, 100, 100, 700, 500, 0, 0, 0, nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetActiveWindow(window_);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(window_) + " | grep -q IsViewable", &status);
    EXPECT_EQ(status, 0) << "the desk is not mapped";
  }
  ~Desk() {
    DestroyWindow(window_);
    UnregisterClassW(u"MsgBoxXTestDesk", 0);
  }
  // Runs `step` once the loop that is running (a box's) takes it.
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
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const gdi::ScopedObject brush(CreateSolidBrush(RGB(kDesk >> 16, kDesk >> 8 & 0xFF, kDesk & 0xFF)));
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(brush.get()));
    EndPaint(window, &paint);
    return 0;
  }

  HWND window_ = 0;
  std::function<void()> step_;
};

class MsgBoxXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::CreateInstance(CLSID_TarkelSkin, &skin_), S_OK);
    const std::string skin_file = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/Skin/Standard.xml";
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(skin_file).Get()), S_OK);
    ASSERT_EQ(com::CreateInstance(CLSID_MsgBox, &box_), S_OK);
    folder_ = com::Make<zn_fakes::FakeProductFolder>();
    folder_->folder = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/System";
    frame_ = com::Make<zn_fakes::FakeFrame>();
    frame_->SetComponent(zn_fakes::FakeFrame::Component::ProductFolder, folder_->GetUnknown());
    frame_->SetComponent(zn_fakes::FakeFrame::Component::SkinManager, skin_.Get());
    ASSERT_EQ(com::QueryTo<IObjectWithSite>(box_.Get())->SetSite(frame_->site()), S_OK);
  }
  void TearDown() override { com::QueryTo<IObjectWithSite>(box_.Get())->SetSite(nullptr); }

  // The box that is up (the one dialog, inside its loop), once X has mapped
  // it, photographed into `name`. Not the active window: X may still be
  // telling the desk that it has the focus.
  static HWND ShownBox(const std::string& name, x_testing::Picture* picture, RECT* rect) {
    const HWND box = FindWindowW(WC_DIALOG, nullptr);
    EXPECT_TRUE(box) << name;
    UpdateWindow(box);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(box) + " | grep -q IsViewable", &status);
    EXPECT_EQ(status, 0) << name << " not mapped";
    GetWindowRect(box, rect);
    *picture = x_testing::Screenshot(x_testing::ArtifactFolder("msg_box_x_test") / name, rect);
    return box;
  }

  // The pixels of `picture` (of the box's window rectangle) inside the
  // box's shape that are not what the box drew.
  static int DifferingFromItsSurface(HWND box, const x_testing::Picture& picture) {
    RECT rect;
    GetWindowRect(box, &rect);
    gdi::ScopedObject shape(CreateRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top));
    GetWindowRgn(box, static_cast<HRGN>(shape.get()));  // a box without a region keeps its rectangle
    const HBITMAP surface = user::GetWindowSurface(box);
    int differing = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (PtInRegion(static_cast<HRGN>(shape.get()), x, y))
          differing += picture.At(x, y) != zn_testing::SectionPixel(surface, x, y);
    return differing;
  }

  static void Click(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    int status = -1;
    x_testing::RunPumping("xdotool mousemove " + std::to_string((rect.left + rect.right) / 2) + " " +
                              std::to_string((rect.top + rect.bottom) / 2) + " click 1",
                          &status);
    EXPECT_EQ(status, 0);
  }

  user::QtPresenter& presenter_ = x_testing::Presenter();  // before any window
  Desk desk_;
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IMsgBox> box_;
  com::ComPtr<zn_fakes::FakeProductFolder> folder_;
  com::ComPtr<zn_fakes::FakeFrame> frame_;
};

// Each layout: one, two and three buttons, without and with an icon; a
// click on the last button answers its result.
TEST_F(MsgBoxXTest, EachLayoutShowsItsSkinAndAnswersARealClick) {
  struct Case {
    const char* name;
    LONG flags;
    int last_item;
    LONG result;
  };
  const Case cases[] = {
      {"messagebox1-ok.png", MB_OK, 1, IDOK},
      {"messagebox2-ok-exclamation.png", MB_OK | MB_ICONEXCLAMATION, 1, IDOK},
      {"messagebox3-yes-no.png", MB_YESNO, 2, IDNO},
      {"messagebox4-yes-no-question.png", MB_YESNO | MB_ICONQUESTION, 2, IDNO},
      {"messagebox5-yes-no-cancel.png", MB_YESNOCANCEL, 3, IDCANCEL},
      {"messagebox6-abort-retry-ignore-hand.png", MB_ABORTRETRYIGNORE | MB_ICONHAND, 3, IDIGNORE},
  };
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk_.Post([&] {
      x_testing::Picture picture;
      RECT rect{};
      const HWND box = ShownBox(c.name, &picture, &rect);
      ASSERT_EQ(picture.width, rect.right - rect.left);
      EXPECT_EQ(DifferingFromItsSurface(box, picture), 0);
      Click(GetDlgItem(box, c.last_item));
    });
    LONG result = -1;
    EXPECT_EQ(box_->MessageBox(Bstr(u"地図データを更新しました。\nThe map data was brought up to date.").Get(),
                               Bstr(u"ZenNet").Get(), c.flags, &result),
              S_OK);
    EXPECT_EQ(result, c.result);
  }
}

// The about box shows the installed version picture; a click closes it.
TEST_F(MsgBoxXTest, TheAboutBoxShowsTheVersionPictureAndAClickClosesIt) {
  bool shown = false;
  desk_.Post([&] {
    x_testing::Picture picture;
    RECT rect{};
    const HWND about = ShownBox("about.png", &picture, &rect);
    EXPECT_EQ(picture.width, rect.right - rect.left);
    EXPECT_EQ(DifferingFromItsSurface(about, picture), 0);
    shown = true;
    Click(about);
  });
  EXPECT_EQ(box_->AboutBox(), S_OK);
  EXPECT_TRUE(shown);
}

}  // namespace
