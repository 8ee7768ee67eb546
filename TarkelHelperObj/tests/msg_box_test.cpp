// The component created by class identifier, its boxes run in their real
// modal loops: each test posts the steps that act in a box before opening
// it, and the box's loop runs them once the box is up.
#include <TarkelHelperObj/TarkelHelperObj.h>
#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/activation.h>
#include <com/object.h>
#include <com/site.h>
#include <gdi/bitmap.h>
#include <gdi/objects.h>
#include <interfaces/product_info.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_testing/gdi_handles.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

namespace {

using automation::Bstr;

constexpr UINT kRunStep = WM_APP + 1;

// A hidden window whose posted messages run test steps, in whichever loop
// takes them.
class Driver {
 public:
  Driver() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message != kRunStep) return DefWindowProcW(window, message, wparam, lparam);
      auto* steps = reinterpret_cast<std::deque<std::function<void()>>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      (*steps)[wparam]();
      return 0;
    };
    info.lpszClassName = u"MsgBoxTestDriver";
    RegisterClassExW(&info);
    window_ = CreateWindowExW(0, info.lpszClassName, u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&steps_));
  }
  ~Driver() {
    DestroyWindow(window_);
    UnregisterClassW(u"MsgBoxTestDriver", 0);
  }
  void Post(std::function<void()> step) {
    steps_.push_back(std::move(step));
    PostMessageW(window_, kRunStep, steps_.size() - 1, 0);
  }
  HWND window() const { return window_; }

 private:
  HWND window_ = 0;
  std::deque<std::function<void()>> steps_;  // a running step may post more
};

void Press(UINT key) {
  user::InjectKey(key, true);
  user::InjectKey(key, false);
}

std::u16string ItemText(HWND dialog, int id) {
  char16_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::CreateInstance(CLSID_TarkelSkin, &skin_), S_OK);
    const std::string skin_file = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/Skin/Standard.xml";
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(skin_file).Get()), S_OK);
    ASSERT_EQ(com::CreateInstance(CLSID_MsgBox, &box_), S_OK);
    main_ = CreateWindowExW(0, u"MsgBoxTestDriver", u"", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, 0, 0, 0, nullptr);
    SetActiveWindow(main_);
  }
  void TearDown() override {
    if (box_) com::QueryTo<IObjectWithSite>(box_.Get())->SetSite(nullptr);
    DestroyWindow(main_);
  }

  // The box that is up: the active window inside a box's loop.
  static HWND Box() { return GetActiveWindow(); }

  Driver driver_;  // first: its class serves main_ as well
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IMsgBox> box_;
  HWND main_ = 0;
};

TEST_F(MsgBoxTest, KeysAnswerWithTheSetsResultsAndTheDefaultHasTheFocus) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  struct Case {
    LONG flags;
    UINT key;
    std::vector<std::u16string> buttons;  // the skin parts of items 1, 2, 3
    int focused_item;                     // 0: not asked
    LONG result;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, VK_RETURN, {u"Yes", u"No"}, 2, IDNO},
      {MB_YESNO, VK_RETURN, {u"Yes", u"No"}, 1, IDYES},
      {MB_OKCANCEL | MB_DEFBUTTON3, VK_RETURN, {u"OK", u"Cancel"}, 1, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, {u"Yes", u"No", u"Cancel"}, 3, IDCANCEL},
      {6, VK_RETURN, {u"OK"}, 0, IDOK},
      {MB_OK | MB_ICONEXCLAMATION, VK_ESCAPE, {u"OK"}, 0, IDCANCEL},
      {MB_ABORTRETRYIGNORE, VK_ESCAPE, {u"Stop", u"Retry", u"Ignore"}, 1, IDRETRY},  // Esc is item 2
      {MB_YESNOCANCEL, VK_ESCAPE, {u"Yes", u"No", u"Cancel"}, 1, IDNO},
      {MB_RETRYCANCEL, VK_ESCAPE, {u"Retry", u"Cancel"}, 1, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    driver_.Post([&] {
      const HWND box = Box();
      ASSERT_NE(box, main_);
      std::vector<std::u16string> buttons;
      for (int item = 1; item <= 3; ++item)
        if (GetDlgItem(box, item)) buttons.push_back(ItemText(box, item));
      EXPECT_EQ(buttons, c.buttons);
      if (c.focused_item) {
        EXPECT_EQ(GetFocus(), GetDlgItem(box, c.focused_item));
      }
      EXPECT_EQ(ItemText(box, 203), u"Title & more");
      EXPECT_EQ(ItemText(box, 201), u"Line one\nline two");
      EXPECT_TRUE(GetWindowLongW(GetDlgItem(box, 201), GWL_STYLE) & SS_NOPREFIX);
      Press(c.key);
    });
    LONG result = -1;
    EXPECT_EQ(box_->MessageBox(Bstr(u"Line one\nline two").Get(), Bstr(u"Title & more").Get(), c.flags, &result), S_OK);
    EXPECT_EQ(result, c.result);
  }
}

// The skin lays the box out when it shows: the body is painted white, and
// the box is dragged by the skin around it.
TEST_F(MsgBoxTest, TheSkinLaysOutTheBodyAndTheFrameAround) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  driver_.Post([&] {
    const HWND box = Box();
    RECT body{};
    skin_->GetRect(Bstr(u"MessageBox4.BodyBase").Get(), &body);
    ASSERT_GT(body.right - body.left, 20);
    ASSERT_GT(body.top, 0);
    UpdateWindow(box);
    // A corner of the body away from the texts and the icon.
    const POINT inside{body.right - 5, body.bottom - 5};
    EXPECT_EQ(zn_testing::SectionPixel(user::GetWindowSurface(box), inside.x, inside.y), 0xFFFFFFu);
    // The question sign at (30, 50): its blue disc left of its mark.
    EXPECT_EQ(zn_testing::SectionPixel(user::GetWindowSurface(box), 30 + 5, 50 + 16), 0x1E62C8u);
    auto hit = [box](POINT client) {
      ClientToScreen(box, &client);
      return SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
    };
    EXPECT_EQ(hit(inside), HTCLIENT);
    EXPECT_EQ(hit(POINT{body.left - 2, body.top - 2}), HTCAPTION);
    Press(VK_ESCAPE);
  });
  LONG result = -1;
  EXPECT_EQ(box_->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), MB_YESNO | MB_ICONQUESTION, &result), S_OK);
  EXPECT_EQ(result, IDNO);
}

// Mouse input reaches the window under the point or the capture when it
// is taken, so each event is handled before the next is made.
void ClickAt(POINT screen) {
  for (bool down : {true, false}) {
    if (down) user::InjectMouseMove(screen);
    user::InjectMouseButton(user::MouseButton::kLeft, down, screen);
    MSG m;
    while (PeekMessageW(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) DispatchMessageW(&m);
  }
}

// The buttons are the skin's: placed by its layout, and one click on one
// answers that button's result.
TEST_F(MsgBoxTest, SkinnedButtonsStandWhereTheSkinSaysAndAnswerAClick) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  struct Case {
    LONG flags;
    const char16_t* layout;
    std::vector<const char16_t*> parts;  // of items 1, 2, 3
    int clicked;                         // item
    LONG result;
  };
  const Case cases[] = {
      {MB_ABORTRETRYIGNORE, u"MessageBox5", {u"Stop", u"Retry", u"Ignore"}, 3, IDIGNORE},
      {MB_YESNO | MB_ICONEXCLAMATION, u"MessageBox4", {u"Yes", u"No"}, 2, IDNO},
      {MB_OK, u"MessageBox1", {u"OK"}, 1, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    driver_.Post([&] {
      const HWND box = Box();
      POINT origin{0, 0};
      ClientToScreen(box, &origin);
      for (size_t i = 0; i < c.parts.size(); ++i) {
        RECT expected{};
        skin_->GetRect(Bstr(std::u16string(c.layout) + u"." + c.parts[i]).Get(), &expected);
        ASSERT_GT(expected.right - expected.left, 0) << i;
        OffsetRect(&expected, origin.x, origin.y);
        RECT shown{};
        GetWindowRect(GetDlgItem(box, static_cast<int>(i + 1)), &shown);
        EXPECT_EQ(shown.left, expected.left) << i;
        EXPECT_EQ(shown.top, expected.top) << i;
        EXPECT_EQ(shown.right, expected.right) << i;
        EXPECT_EQ(shown.bottom, expected.bottom) << i;
      }
      RECT button{};
      GetWindowRect(GetDlgItem(box, c.clicked), &button);
      ClickAt(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    });
    LONG result = -1;
    EXPECT_EQ(box_->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), c.flags, &result), S_OK);
    EXPECT_EQ(result, c.result);
  }
}

// An inner box opened from the outer box's loop (as a posted login result
// does) with the same layout leaves the outer box its own buttons and
// answers, and leaves the windows the outer box disabled disabled.
TEST_F(MsgBoxTest, NestedBoxesShareNothingAndGiveBackOnlyWhatEachTook) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  const HWND already_disabled =
      CreateWindowExW(0, u"MsgBoxTestDriver", u"", WS_POPUP | WS_DISABLED, 0, 0, 50, 50, 0, 0, 0, nullptr);
  HWND outer = 0;
  LONG inner_result = -1;
  driver_.Post([&] {
    outer = Box();
    EXPECT_FALSE(IsWindowEnabled(main_));
    EXPECT_FALSE(IsWindowEnabled(driver_.window())) << "hidden windows too";
    driver_.Post([&] {
      EXPECT_NE(Box(), outer);
      EXPECT_FALSE(IsWindowEnabled(outer));
      Press(VK_RETURN);
    });
    EXPECT_EQ(box_->MessageBox(Bstr(u"inner").Get(), Bstr(u"").Get(), MB_RETRYCANCEL, &inner_result), S_OK);
    EXPECT_TRUE(IsWindowEnabled(outer));
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the outer box is still modal";
    EXPECT_EQ(ItemText(outer, 201), u"outer");
    SetActiveWindow(outer);
    Press(VK_RETURN);
  });
  LONG outer_result = -1;
  EXPECT_EQ(box_->MessageBox(Bstr(u"outer").Get(), Bstr(u"").Get(), MB_YESNO, &outer_result), S_OK);
  EXPECT_EQ(inner_result, IDRETRY);
  EXPECT_EQ(outer_result, IDYES);
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_TRUE(IsWindowEnabled(driver_.window()));
  EXPECT_FALSE(IsWindowEnabled(already_disabled));
  DestroyWindow(already_disabled);
}

TEST_F(MsgBoxTest, WithoutPreparationBoxesFailAndTouchNoWindow) {
  LONG result = 12345;
  EXPECT_EQ(box_->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), MB_OK, &result), E_FAIL);
  EXPECT_EQ(result, 12345);
  EXPECT_EQ(box_->AboutBox(), E_FAIL);
  EXPECT_TRUE(IsWindowEnabled(main_));
  // Init gives message boxes but no about box: there is no installation.
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  EXPECT_EQ(box_->AboutBox(), E_FAIL);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

// A page may drop the last reference from inside the box's loop.
TEST_F(MsgBoxTest, TheComponentOutlivesAReleaseDuringItsBox) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  IMsgBox* raw = box_.Get();
  driver_.Post([&] {
    box_ = nullptr;
    Press(VK_RETURN);
  });
  LONG result = -1;
  EXPECT_EQ(raw->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), MB_OK, &result), S_OK);
  EXPECT_EQ(result, IDOK);
}

TEST_F(MsgBoxTest, BoxesCentreOverTheOwnerOrTheWorkArea) {
  ASSERT_EQ(box_->Init(skin_.Get()), S_OK);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  auto centre_of = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  for (bool owner_shown : {true, false}) {
    SCOPED_TRACE(owner_shown);
    ShowWindow(main_, owner_shown ? SW_SHOW : SW_HIDE);
    RECT over = work;
    if (owner_shown) GetWindowRect(main_, &over);
    driver_.Post([&] {
      RECT box{};
      GetWindowRect(Box(), &box);
      const POINT expected = centre_of(over), got = centre_of(box);
      EXPECT_NEAR(got.x, expected.x, 1);
      EXPECT_NEAR(got.y, expected.y, 1);
      Press(VK_RETURN);
    });
    LONG result = -1;
    EXPECT_EQ(box_->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), MB_OK, &result), S_OK);
  }
}

TEST_F(MsgBoxTest, AboutBoxShowsTheVersionPictureAndAClickClosesIt) {
  zn_testing::TempDir dir;
  zn_testing::RunCommand("ppmmake rgb:20/60/a0 120 50 | ppmtobmp > '" + (dir.path() / "version.bmp").string() +
                         "' 2>/dev/null");
  com::ComPtr<zn_fakes::FakeProductFolder> folder = com::Make<zn_fakes::FakeProductFolder>();
  folder->folder = dir.path().string();
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  frame->SetComponent(zn_fakes::FakeFrame::Component::ProductFolder, folder->GetUnknown());
  frame->SetComponent(zn_fakes::FakeFrame::Component::SkinManager, skin_.Get());
  ASSERT_EQ(com::QueryTo<IObjectWithSite>(box_.Get())->SetSite(frame->site()), S_OK);
  driver_.Post([&] {
    const HWND about = Box();
    EXPECT_FALSE(IsWindowEnabled(main_));
    const HWND picture = GetDlgItem(about, 207);
    const HBITMAP bitmap = static_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_TRUE(bitmap);
    RECT shown{};
    GetWindowRect(picture, &shown);
    EXPECT_EQ(shown.right - shown.left, 120);
    EXPECT_EQ(shown.bottom - shown.top, 50);
    // On the picture: it lets the click through to the dialog.
    const POINT at{shown.left + 10, shown.top + 10};
    user::InjectMouseButton(user::MouseButton::kLeft, true, at);
    user::InjectMouseButton(user::MouseButton::kLeft, false, at);
  });
  EXPECT_EQ(box_->AboutBox(), S_OK);
  EXPECT_TRUE(IsWindowEnabled(main_));
  // And the skinned boxes work from the frame's skin manager.
  driver_.Post([] { Press(VK_ESCAPE); });
  LONG result = -1;
  EXPECT_EQ(box_->MessageBox(Bstr(u"m").Get(), Bstr(u"t").Get(), MB_YESNO, &result), S_OK);
  EXPECT_EQ(result, IDNO);
}

}  // namespace
