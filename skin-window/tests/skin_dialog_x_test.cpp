// The default skin's controller panel as a skinned dialog on a real X
// server: its push buttons, check buttons, slider and picture list are taken
// over by the skinned controls and driven by xdotool's pointer, and X shapes
// the dialog's window by the panel's mask. Pictures of the dialog go to
// artifacts/skin_dialog_x_test/ in the build tree.
#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/activation.h>
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_picture_list.h>
#include <skin_window/skin_slider.h>
#include <skin_window/skin_window.h>
#include <user/controls.h>
#include <user/presenter.h>
#include <user/user.h>
#include <zn_testing/gdi_handles.h>
#include <zn_testing/oracle.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using automation::Bstr;

constexpr int kNorth = 1001, kZoomIn = 1002, kOnline = 1003, kSearch = 1004, kSlider = 1005, kScale = 1006;
constexpr int kLeft = 200, kTop = 150;  // the dialog on the screen
constexpr int kWidth = 152, kHeight = 402;
constexpr LONG kScaleSteps = 12;
constexpr uint32_t kBackdropColour = 0xFF00FF;

std::string SourceDir() {
  const char* dir = std::getenv("ZN_SOURCE_DIR");  // set by CTest
  return dir ? dir : ".";
}
std::string SkinFile() { return SourceDir() + "/data/Skin/Standard.xml"; }

// What the dialog's controls told it: WM_COMMAND (id, notification) and
// WM_HSCROLL (the slider's id, scroll code, position).
struct Event {
  int id;
  WORD code;
  WORD position = 0;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{" << e.id << ", " << e.code << ", " << e.position << "}";
}

// A plain window filling itself with the backdrop colour, counting the
// clicks it gets.
int backdrop_clicks = 0;
LRESULT BackdropProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONUP) ++backdrop_clicks;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const gdi::ScopedObject brush(CreateSolidBrush(RGB(0xFF, 0x00, 0xFF)));
  FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(brush.get()));
  EndPaint(window, &paint);
  return 0;
}

// The controller's push buttons, check buttons, slider and scale pictures
// as dialog items, each taken over by its skinned control at WM_INITDIALOG.
// The slider runs from the widest scale (position 0, the last picture) to
// the most detailed (the first), and shows the picture of its position; a
// click on the pictures shows the next one.
class SkinDialogXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x_testing::Presenter();
    backdrop_clicks = 0;
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    skin_window_.SetObjectID(Bstr(u"Controler").Get());
    ASSERT_EQ(skin_window_.SetSkin(skin_.Get()), S_OK);
    const std::pair<skin_window::SkinControl*, const char16_t*> controls[] = {
        {north_, u"Controler.North"},   {zoom_in_, u"Controler.ZoomIn"},     {online_, u"Controler.Online"},
        {search_, u"Controler.Search"}, {slider_, u"Controler.ScaleSlider"}, {scale_, u"Controler.ScaleSize"}};
    for (const auto& [control, id] : controls) {
      control->SetObjectID(Bstr(id).Get());
      ASSERT_EQ(control->SetSkin(skin_.Get()), S_OK);
    }
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(SkinFile()).Get()), S_OK);

    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &BackdropProcedure;
    info.lpszClassName = u"SkinDialogBackdrop";
    RegisterClassExW(&info);
    backdrop_ = CreateWindowExW(0, u"SkinDialogBackdrop", u"", WS_POPUP, kLeft - 50, kTop - 50, kWidth + 100,
                                kHeight + 100, 0, 0, 0, nullptr);
    ShowAndWait(backdrop_);

    ASSERT_TRUE(skin_window::RegisterSkinButtonClass(0));
    DialogTemplate dialog;
    dialog.style = WS_POPUP;
    dialog.cx = 100;
    dialog.cy = 200;
    const auto item = [](const char16_t* cls, int id, DWORD style) {
      return DialogItem{cls, u"", id, WS_VISIBLE | style, 0, 0, 0, 10, 10};
    };
    dialog.items = {item(skin_window::kSkinButtonClass, kNorth, WS_TABSTOP | BS_OWNERDRAW),
                    item(skin_window::kSkinButtonClass, kZoomIn, WS_TABSTOP | BS_OWNERDRAW),
                    item(WC_BUTTON, kOnline, WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE),
                    item(WC_BUTTON, kSearch, WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE),
                    item(TRACKBAR_CLASS, kSlider, TBS_NOTICKS),
                    item(WC_STATIC, kScale, SS_NOTIFY)};
    dialog_ = CreateDialogIndirectParamW(0, dialog, 0, &Procedure, reinterpret_cast<LPARAM>(this));
    ASSERT_NE(dialog_, 0u);
    MoveWindow(dialog_, kLeft, kTop, kWidth, kHeight, FALSE);
    RECT client{0, 0, kWidth, kHeight};
    ASSERT_EQ(skin_->Resize(Bstr(u"Controler").Get(), &client), S_OK);
    ShowAndWait(dialog_);
  }

  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    if (backdrop_) DestroyWindow(backdrop_);
    // Leaving the skin releases each control's last reference.
    for (skin_window::SkinControl* control :
         std::initializer_list<skin_window::SkinControl*>{north_, zoom_in_, online_, search_, slider_, scale_})
      control->SetSkin(nullptr);
    skin_window_.SetSkin(nullptr);
    UnregisterClassW(u"SkinDialogBackdrop", 0);
  }

  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<SkinDialogXTest*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->Handle(dialog, message, wparam, lparam) : FALSE;
  }

  INT_PTR Handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_INITDIALOG:
        skin_window_.SetWindow(dialog);
        for (const auto& [control, id] : {std::pair<skin_window::SkinControl*, int>{north_, kNorth},
                                          {zoom_in_, kZoomIn},
                                          {online_, kOnline},
                                          {search_, kSearch},
                                          {slider_, kSlider},
                                          {scale_, kScale}})
          EXPECT_TRUE(control->Subclass(GetDlgItem(dialog, id))) << id;
        SendDlgItemMessageW(dialog, kSlider, TBM_SETRANGEMAX, TRUE, kScaleSteps);
        ShowScale(kScaleSteps);
        return TRUE;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(dialog, &paint);
        skin_window_.Paint(dc);
        EndPaint(dialog, &paint);
        return TRUE;
      }
      case WM_COMMAND:
        events_.push_back({LOWORD(wparam), HIWORD(wparam)});
        if (LOWORD(wparam) == kScale && HIWORD(wparam) == STN_CLICKED) ShowScale((shown_scale_ + 1) % 13);
        break;
      case WM_HSCROLL:
        events_.push_back({GetDlgCtrlID(static_cast<HWND>(lparam)), LOWORD(wparam), HIWORD(wparam)});
        ShowScale(kScaleSteps - HIWORD(wparam));
        break;
      default: break;
    }
    LRESULT result = 0;
    if (skin_window_.HandleMessage(message, wparam, lparam, &result) ||
        user::ReflectNotification(dialog, message, wparam, lparam, &result)) {
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
      return TRUE;
    }
    return message == WM_COMMAND || message == WM_HSCROLL;
  }

  void ShowScale(int index) {
    shown_scale_ = index;
    scale_->SelectPicture(index);
  }

  // Shows `window` and waits until X has mapped it.
  static void ShowAndWait(HWND window) {
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(window) + " | grep -q IsViewable", &status);
    ASSERT_EQ(status, 0) << "not mapped";
  }

  // Runs xdotool, then the loop until `done` answers true.
  static void Xdotool(const std::string& arguments, const std::function<bool()>& done) {
    int status = -1;
    x_testing::RunPumping("xdotool " + arguments, &status);
    ASSERT_EQ(status, 0) << arguments;
    x_testing::PumpUntil(done);
  }
  std::function<bool()> Seen(Event wanted) {
    return [this, wanted] { return std::find(events_.begin(), events_.end(), wanted) != events_.end(); };
  }

  // The whole number at `path` of the skin item `id`.
  int SkinNumber(const char16_t* id, const char16_t* path) const {
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(skin_->GetInfo(Bstr(id).Get(), Bstr(path).Get(), &text), S_OK) << kernel::Utf16ToUtf8Lossy(path);
    const int value = text.vt == VT_BSTR ? std::stoi(kernel::Utf16ToUtf8Lossy(automation::BstrView(text.bstrVal))) : 0;
    VariantClear(&text);
    return value;
  }

  // The centre of a control on the screen.
  static std::string Centre(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2);
  }
  static std::string Click(HWND window) { return "mousemove " + Centre(window) + " click 1"; }

  // The window's surface and the screen (a picture of the dialog's
  // rectangle) differ nowhere inside `area`, in dialog coordinates.
  int ScreenDiffersFromSurface(const x_testing::Picture& screen, const RECT& area) const {
    int differing = 0;
    const HBITMAP surface = user::GetWindowSurface(dialog_);
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x)
        differing += screen.At(x, y) != zn_testing::SectionPixel(surface, x, y);
    return differing;
  }
  x_testing::Picture ScreenshotOfDialog(const std::string& name) const {
    const RECT area{kLeft, kTop, kLeft + kWidth, kTop + kHeight};
    return x_testing::Screenshot(x_testing::ArtifactFolder("skin_dialog_x_test") / name, &area);
  }
  RECT ClientRectOf(HWND control) const {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(0, dialog_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  com::ComPtr<ITarkelSkin> skin_;
  skin_window::SkinWindow skin_window_;
  skin_window::SkinButton* north_ = new skin_window::SkinButton;
  skin_window::SkinButton* zoom_in_ = new skin_window::SkinButton;
  skin_window::SkinCheckButton* online_ = new skin_window::SkinCheckButton;
  skin_window::SkinCheckButton* search_ = new skin_window::SkinCheckButton;
  skin_window::SkinSlider* slider_ = new skin_window::SkinSlider;
  skin_window::SkinPictureList* scale_ = new skin_window::SkinPictureList;
  HWND backdrop_ = 0;
  HWND dialog_ = 0;
  std::vector<Event> events_;
  int shown_scale_ = 0;
};

TEST_F(SkinDialogXTest, ClicksAndDragsReachTheSkinnedControls) {
  // Each click is one command; the next click's command comes after any
  // second one the first could have given.
  Xdotool(Click(north_->window()), Seen({kNorth, BN_CLICKED}));
  Xdotool(Click(online_->window()), Seen({kOnline, BN_CLICKED}));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kOnline), BST_CHECKED);
  Xdotool(Click(zoom_in_->window()), Seen({kZoomIn, BN_CLICKED}));
  Xdotool(Click(online_->window()), [&] { return events_.size() >= 4; });
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kOnline), BST_UNCHECKED);
  Xdotool(Click(search_->window()), Seen({kSearch, BN_CLICKED}));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kSearch), BST_CHECKED);
  EXPECT_EQ(events_, (std::vector<Event>{{kNorth, BN_CLICKED},
                                         {kOnline, BN_CLICKED},
                                         {kZoomIn, BN_CLICKED},
                                         {kOnline, BN_CLICKED},
                                         {kSearch, BN_CLICKED}}));

  // The thumb follows a drag along the groove; the track runs over the
  // groove's width from its left end (position 0).
  events_.clear();
  const int groove_width = std::stoi(zn_testing::RunCommand("identify -format %w '" + SourceDir() +
                                                            "/data/Skin/Standard/controller-slider-groove.bmp'"));
  RECT slider, thumb;
  GetWindowRect(slider_->window(), &slider);
  GetWindowRect(slider_->thumb_window(), &thumb);
  const int track_left = slider.left + SkinNumber(u"Controler.ScaleSlider", u"Slider/Hekomi/Offset/XPos");
  const int y = (thumb.top + thumb.bottom) / 2;
  EXPECT_EQ((thumb.left + thumb.right) / 2, track_left) << "position 0 at the groove's left end";
  const int to = track_left + (9 * groove_width + kScaleSteps / 2) / kScaleSteps;
  Xdotool("mousemove " + Centre(slider_->thumb_window()) + " mousedown 1 mousemove " + std::to_string(to - 30) + " " +
              std::to_string(y) + " mousemove " + std::to_string(to) + " " + std::to_string(y) + " mouseup 1",
          Seen({kSlider, TB_THUMBPOSITION, 9}));
  EXPECT_EQ(events_.back(), (Event{kSlider, TB_THUMBPOSITION, 9}));
  EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [](const Event& e) { return e.code == TB_THUMBPOSITION; }),
            1);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, kSlider, TBM_GETPOS, 0, 0), 9);
  GetWindowRect(slider_->thumb_window(), &thumb);
  EXPECT_NEAR((thumb.left + thumb.right) / 2, to, 1);

  // A click on the scale pictures shows the next one, on the screen too.
  const RECT pictures = ClientRectOf(scale_->window());
  const x_testing::Picture before = ScreenshotOfDialog("controller-slider-at-9.png");
  Xdotool(Click(scale_->window()), Seen({kScale, STN_CLICKED}));
  EXPECT_EQ(shown_scale_, 4);
  const x_testing::Picture after = ScreenshotOfDialog("controller-after-input.png");
  ASSERT_EQ(after.width, kWidth);
  EXPECT_EQ(ScreenDiffersFromSurface(after, pictures), 0);
  int changed = 0;
  for (LONG y = pictures.top; y < pictures.bottom; ++y)
    for (LONG x = pictures.left; x < pictures.right; ++x) changed += before.At(x, y) != after.At(x, y);
  EXPECT_GT(changed, 0) << "the screen still shows the old picture";
}

// X shapes the window as the independent skin reader makes the region of
// the panel's mask: the shape's extents, and a picture of the screen that
// shows the dialog inside the region and the backdrop outside it.
TEST_F(SkinDialogXTest, TheWindowsShapeIsThePanelsMask) {
  std::istringstream runs(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + SourceDir() +
                                                 "/scripts/skin_reader.py " + SkinFile() + " --region Controler " +
                                                 std::to_string(kWidth) + " " + std::to_string(kHeight)));
  const gdi::ScopedObject region(CreateRectRgn(0, 0, 0, 0));
  RECT run;
  while (runs >> run.left >> run.top >> run.right >> run.bottom) {
    const gdi::ScopedObject piece(CreateRectRgn(run.left, run.top, run.right, run.bottom));
    CombineRgn(static_cast<HRGN>(region.get()), static_cast<HRGN>(region.get()), static_cast<HRGN>(piece.get()),
               RGN_OR);
  }
  RECT box{};
  ASSERT_EQ(GetRgnBox(static_cast<HRGN>(region.get()), &box), COMPLEXREGION);

  const std::string info = x_testing::RunPumping("xwininfo -shape -id " + x_testing::WindowId(dialog_));
  std::smatch extents;
  ASSERT_TRUE(std::regex_search(info, extents, std::regex(R"(Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))")))
      << info;
  EXPECT_EQ(std::vector<std::string>({extents[1], extents[2], extents[3], extents[4]}),
            std::vector<std::string>({std::to_string(box.right - box.left), std::to_string(box.bottom - box.top),
                                      std::to_string(box.left), std::to_string(box.top)}))
      << info;

  const x_testing::Picture screen = ScreenshotOfDialog("controller.png");
  ASSERT_EQ(screen.width, kWidth);
  ASSERT_EQ(screen.height, kHeight);
  const HBITMAP surface = user::GetWindowSurface(dialog_);
  int wrong_inside = 0, wrong_outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (PtInRegion(static_cast<HRGN>(region.get()), x, y))
        wrong_inside += screen.At(x, y) != zn_testing::SectionPixel(surface, x, y);
      else
        wrong_outside += screen.At(x, y) != kBackdropColour;
    }
  }
  EXPECT_EQ(wrong_inside, 0) << "pixels inside the mask that do not show the dialog";
  EXPECT_EQ(wrong_outside, 0) << "pixels outside the mask that do not show the backdrop";

  // A click on a corner cut off by the mask reaches the window below.
  ASSERT_FALSE(PtInRegion(static_cast<HRGN>(region.get()), 1, 1));
  Xdotool("mousemove " + std::to_string(kLeft + 1) + " " + std::to_string(kTop + 1) + " click 1",
          [] { return backdrop_clicks > 0; });
}

}  // namespace
