// The skinned slider over a trackbar of a dialog that reflects its
// notifications: where the thumb goes, what dragging it and holding the
// button on the groove report, and its timer on a clock the test advances.
//
// The slider is 160 x 30 at (20, 40) of a dialog at screen (100, 100); its
// groove is 120 x 10 at (10, 10) and its thumb 10 x 20. The track so runs
// from x 10 to 130 of the trackbar (screen 130 to 250), and with the range
// 0 .. 12 a position is 10 pixels.
#include "control_support.h"
#include "mask_support.h"

#include <skin_window/skin_slider.h>

#include <com/activation.h>
#include <user/controls.h>
#include <user/timer.h>
#include <zn_testing/temp_root.h>

#include <atomic>
#include <fstream>

namespace skin_window_test {
namespace {

using automation::Bstr;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr int kDialogX = 100, kDialogY = 100;
constexpr int kSliderX = 20, kSliderY = 40;
constexpr int kTrackScreenLeft = kDialogX + kSliderX + 10;

std::string Picture(const char* part, const char* source, const std::string& rest = "") {
  return "<" + std::string(part) + "><Image><Source>" + source + "</Source></Image>" + rest + "</" + part + ">";
}
std::string Offset(int x, int y) {
  return "<Offset><XPos>" + std::to_string(x) + "</XPos><YPos>" + std::to_string(y) + "</YPos></Offset>";
}

struct Scroll {
  WORD code;
  WORD position;
  bool operator==(const Scroll&) const = default;
};
std::vector<Scroll> scrolls;
LRESULT DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (message == WM_HSCROLL) scrolls.push_back({LOWORD(wparam), HIWORD(wparam)});
  if (user::ReflectNotification(window, message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

std::atomic<uint64_t> now{1000};

struct SkinSliderTest : ::testing::Test {
  zn_testing::TempDir dir;
  com::ComPtr<ITarkelSkin> skin;
  HWND dialog = 0;
  HWND trackbar = 0;
  skin_window::SkinSlider* slider = new skin_window::SkinSlider;

  void SetUp() override {
    scrolls.clear();
    user::SetClockForTesting([] { return now.load(); });
    MakePicture(dir.path() / "base.bmp", "ppmmake rgb:ff/00/00 160 30 | ppmtobmp");
    MakePicture(dir.path() / "groove.bmp", "ppmmake rgb:00/ff/00 120 10 | ppmtobmp");
    MakePicture(dir.path() / "thumb.bmp", "ppmmake rgb:00/00/ff 10 20 | ppmtobmp");
    const std::string skin_xml =
        "<Skin><ObjectItem><ObjectID>Dlg</ObjectID><Layout>" + Abs("LeftPos", 0) + Abs("TopPos", 0) +
        Abs("RightPos", 300) + Abs("BottomPos", 200) + "</Layout><ObjectItem><ObjectID>Dlg.Slider</ObjectID><Layout>" +
        Abs("LeftPos", kSliderX) + Abs("TopPos", kSliderY) + "</Layout><Slider>" + Picture("Base", "base.bmp") +
        Picture("Hekomi", "groove.bmp", Offset(10, 10)) + Picture("ThumbNormal", "thumb.bmp", Offset(0, 0)) +
        "</Slider></ObjectItem></ObjectItem></Skin>";
    std::ofstream(dir.path() / "skin.xml") << skin_xml;

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &clsid), S_OK);
    ASSERT_EQ(com::CreateInstance(clsid, &skin), S_OK);
    slider->SetObjectID(Bstr(u"Dlg.Slider").Get());
    ASSERT_EQ(slider->SetSkin(skin.Get()), S_OK);
    ASSERT_EQ(skin->Load(Bstr::FromUtf8((dir.path() / "skin.xml").string()).Get()), S_OK);

    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &DialogProcedure;
    info.lpszClassName = u"SkinSliderTest";
    RegisterClassExW(&info);
    dialog = CreateWindowExW(0, u"SkinSliderTest", u"", WS_POPUP | WS_VISIBLE, kDialogX, kDialogY, 300, 200, 0, 0, 0,
                             nullptr);
    trackbar = CreateWindowExW(0, TRACKBAR_CLASS, u"", WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, 0, 5, 5, dialog,
                               static_cast<HMENU>(207), 0, nullptr);
    ASSERT_TRUE(slider->Subclass(trackbar));
    SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 12);
  }
  void LayOut() {
    RECT client{0, 0, 300, 200};
    ASSERT_EQ(skin->Resize(Bstr(u"Dlg").Get(), &client), S_OK);
    Drain();
  }
  void TearDown() override {
    DestroyWindow(dialog);
    slider->SetSkin(nullptr);
    UnregisterClassW(u"SkinSliderTest", 0);
    user::SetClockForTesting({});
  }

  // The thumb's left edge in the trackbar.
  int ThumbX() const {
    RECT rect;
    GetWindowRect(slider->thumb_window(), &rect);
    POINT at{rect.left, rect.top};
    ScreenToClient(trackbar, &at);
    return at.x;
  }
  // Mouse events at a point of the trackbar, each handled before the next.
  void Move(POINT at) {
    user::InjectMouseMove(Screen(at));
    Drain();
  }
  void Mouse(bool down, POINT at) {
    user::InjectMouseButton(user::MouseButton::kLeft, down, Screen(at));
    Drain();
  }
  POINT Screen(POINT at) const {
    ClientToScreen(trackbar, &at);
    return at;
  }
  // Lets the repeat timer come due and handles its tick; false when the
  // trackbar has no tick.
  bool Tick() {
    now += skin_window::SkinSlider::kRepeatMilliseconds;
    MSG m;
    if (!PeekMessageW(&m, trackbar, WM_TIMER, WM_TIMER, PM_REMOVE)) return false;
    DispatchMessageW(&m);
    Drain();
    return true;
  }
  LRESULT Position() const { return SendMessageW(trackbar, TBM_GETPOS, 0, 0); }
};

TEST_F(SkinSliderTest, LayoutPlacesTheThumbWithTheNewTrack) {
  // Set before any layout, the position is shown by the first one.
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 3);
  LayOut();
  EXPECT_EQ(ThumbX(), 10 + 30 - 5);
  EXPECT_TRUE(IsWindowVisible(slider->thumb_window()));
  RECT rect{};
  GetWindowRect(trackbar, &rect);
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
            std::vector<LONG>(
                {kDialogX + kSliderX, kDialogY + kSliderY, kDialogX + kSliderX + 160, kDialogY + kSliderY + 30}));
}

TEST_F(SkinSliderTest, SetPositionIsClampedAndPlaced) {
  LayOut();
  const struct {
    LONG set;
    LRESULT position;
    int thumb_x;
  } cases[] = {{0, 0, 5}, {1, 1, 15}, {12, 12, 125}, {13, 12, 125}, {-1, 0, 5}};
  for (const auto& c : cases) {
    SendMessageW(trackbar, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(Position(), c.position) << c.set;
    EXPECT_EQ(ThumbX(), c.thumb_x) << c.set;
  }
}

TEST_F(SkinSliderTest, EmptyRangeHasOnlyTheMinimum) {
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 0);
  LayOut();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 5);
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(ThumbX(), 5);
  Move({10, 15});
  Mouse(true, {10, 15});
  Move({100, 15});
  Mouse(false, {100, 15});
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{TB_THUMBPOSITION, 0}}));
}

TEST_F(SkinSliderTest, DragReportsTheNearestPositions) {
  LayOut();
  Move({10, 15});
  Mouse(true, {10, 15});  // on the thumb, at position 0
  user::InjectMouseMove({kTrackScreenLeft + 14, kDialogY + kSliderY + 15});
  Drain();
  EXPECT_EQ(Position(), 1);
  user::InjectMouseMove({kTrackScreenLeft + 15, kDialogY + kSliderY + 15});
  Drain();
  EXPECT_EQ(Position(), 2);
  Mouse(false, {25, 15});
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{TB_THUMBTRACK, 1}, {TB_THUMBTRACK, 2}, {TB_THUMBPOSITION, 2}}));
  EXPECT_EQ(ThumbX(), 10 + 20 - 5);

  // A release over the thumb that no press on it began reports nothing.
  scrolls.clear();
  Move({150, 27});
  Mouse(true, {150, 27});  // on the base, off the groove: nothing happens
  Move({25, 15});
  Mouse(false, {25, 15});
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(SkinSliderTest, HoldOnTheGrooveStepsUntilTheThumbPassesThePointer) {
  LayOut();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 6);  // centre at 70
  Move({35, 15});
  Mouse(true, {35, 15});
  EXPECT_EQ(Position(), 5);
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Position(), 2);  // centre at 30, left of the pointer: no more steps
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Position(), 2);
  Mouse(false, {35, 15});
  EXPECT_EQ(
      scrolls,
      (std::vector<Scroll>{
          {TB_THUMBTRACK, 5}, {TB_THUMBTRACK, 4}, {TB_THUMBTRACK, 3}, {TB_THUMBTRACK, 2}, {TB_THUMBPOSITION, 2}}));
  EXPECT_FALSE(KillTimer(trackbar, skin_window::SkinSlider::kRepeatTimer));
}

TEST_F(SkinSliderTest, PressComparesWithTheThumbAfterTheDialogMoved) {
  LayOut();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 6);  // centre at 70
  SetWindowPos(dialog, 0, 0, kDialogY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Move({80, 15});
  Mouse(true, {80, 15});
  EXPECT_EQ(Position(), 7);
  Mouse(false, {80, 15});
}

TEST_F(SkinSliderTest, LosingTheCaptureEndsHoldAndDrag) {
  LayOut();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 6);
  Move({35, 15});
  Mouse(true, {35, 15});
  EXPECT_EQ(Position(), 5);
  SetCapture(dialog);
  EXPECT_FALSE(KillTimer(trackbar, skin_window::SkinSlider::kRepeatTimer));
  ReleaseCapture();
  Mouse(false, {35, 15});

  // A drag cut off by a cancel: the release reports nothing.
  scrolls.clear();
  Move({60, 15});
  Mouse(true, {60, 15});  // on the thumb, at 5
  SendMessageW(slider->thumb_window(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  Mouse(false, {60, 15});
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(SkinSliderTest, PaintsBaseGrooveAndThumbOnly) {
  LayOut();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 12);
  UpdateWindow(dialog);
  const int x = kSliderX, y = kSliderY;
  EXPECT_EQ(Pixel(dialog, x + 2, y + 2), kRed);
  EXPECT_EQ(Pixel(dialog, x + 40, y + 15), kGreen);
  EXPECT_EQ(Pixel(dialog, x + 130, y + 6), kBlue);
  EXPECT_EQ(Pixel(dialog, x + 80, y + 25), kRed);
}

}  // namespace
}  // namespace skin_window_test
