// The built-in BUTTON, STATIC, EDIT, COMBOBOX and trackbar classes as the
// skinned controls and dialogs rely on them, and reflection of notifications
// back to the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "control_fixture.h"
#include "support.h"

namespace {

using user_test::Click;
using user_test::Drain;
using user_test::RecordingClass;
using user_test::SurfacePixel;

// A subclass procedure for one test at a time: records what reaches the
// control and may answer some messages itself.
struct Subclass {
  // Every message that answer leaves alone goes on to this procedure. The fields are static, so a
  // second Install would overwrite it while the first window still forwards through it; hence one
  // subclassed window at a time.
  static inline WNDPROC previous = nullptr;
  // An empty optional means the message is not handled here and goes on to the previous procedure.
  // A value, even 0, is the final answer and the control never sees the message.
  static inline std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> answer;
  static inline std::vector<UINT> seen;
  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recorded before answer is consulted, so seen also holds the messages that the handler
    // swallows.
    seen.push_back(message);
    if (answer)
      if (auto own = answer(message, wparam, lparam)) return *own;
    return CallWindowProcW(previous, window, message, wparam, lparam);
  }
  static void Install(HWND window, std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler) {
    // The log and the handler are replaced before the procedure is swapped in, so nothing is
    // recorded or answered on behalf of an earlier window.
    seen.clear();
    answer = std::move(handler);
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass::Procedure)));
  }
};

// A parent at (100, 100) that records what its controls send it.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 400, 300});
    SetActiveWindow(parent_);
    // Empties the queue of what creation and activation left there, so a later Drain returns only
    // what the test itself caused.
    Drain();
  }
  void TearDown() override {
    // A test may end with the capture still held, as the trackbar whose press was taken does. Held
    // on, it would draw the next test's mouse input.
    ReleaseCapture();
    // Destroying the parent destroys its child windows too, which is why several tests leave their
    // control standing.
    DestroyWindow(parent_);
    Subclass::answer = nullptr;
  }
  // The rectangle gives left, top, right and bottom in the parent's client coordinates, while
  // CreateWindowExW wants a size: kButton {10, 10, 90, 40} becomes 80 by 30 at (10, 10). The id
  // travels in the menu argument, as usual for a child window.
  HWND Make(const char16_t* class_name, DWORD style, int id, RECT rect, const char16_t* text = u"") {
    const HWND control = CreateWindowExW(0, class_name, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                         rect.right - rect.left, rect.bottom - rect.top, parent_, id, 0, nullptr);
    Drain();
    // Cleared after the drain, so whatever the parent was sent while the control was created does
    // not count in Commands or ScrollCodes.
    recording_.ClearLog();
    return control;
  }
  // The notification codes of the WM_COMMANDs `control` sent its parent.
  std::vector<WORD> Commands(HWND control) {
    std::vector<WORD> codes;
    // A WM_COMMAND carries the id in the low word of wparam, the code in the high word and the
    // control in lparam. BN_CLICKED is itself 0, so a click shows as an entry in the result, not
    // as a nonzero value.
    for (const auto& r : recording_.Log())
      if (r.window == parent_ && r.message == WM_COMMAND && static_cast<HWND>(r.lparam) == control)
        codes.push_back(HIWORD(r.wparam));
    return codes;
  }
  // The itemState of every WM_DRAWITEM the parent got, in order.
  void RecordDrawStates() {
    recording_.On(WM_DRAWITEM, [this](HWND, WPARAM, LPARAM lparam) {
      // The structure belongs to the sender and is reached through a pointer, so the state is
      // copied out here instead of keeping the pointer for later.
      draw_states_.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)->itemState);
      return LRESULT{TRUE};
    });
  }

  RecordingClass recording_;
  HWND parent_ = 0;
  // Grows until a test clears it. Clearing just before a step makes a non-empty list proof that
  // the step itself caused drawing.
  std::vector<UINT> draw_states_;
};

constexpr RECT kButton{10, 10, 90, 40};  // on the screen (110, 110) to (190, 140)
constexpr POINT kInside{150, 125};
// Outside the button but still over the parent: client point (150, 150).
constexpr POINT kOutside{250, 250};

// The invalidation marks the whole client area for erasing and painting, and UpdateWindow paints
// it before returning, so a caller can read pixels on the next line without draining the queue.
void RedrawWindowNow(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// Input is routed when it is injected, so each step is taken before the
// next one (the press sets the capture the move then follows).
void Down(POINT p) {
  user::InjectMouseButton(user::MouseButton::kLeft, true, p);
  Drain();
}
void Up(POINT p) {
  user::InjectMouseButton(user::MouseButton::kLeft, false, p);
  Drain();
}
// While a control holds the capture the move reaches it even when the point lies elsewhere, which
// is how a pressed button learns that the mouse has left it.
void Move(POINT p) {
  user::InjectMouseMove(p);
  Drain();
}

// Runs each case on a new button and checks four things afterwards: the notifications, the check
// state, that the capture was given back and that the button is no longer pushed.
TEST_F(ControlsTest, AClickNotifiesOnlyWhenThePushedStateSurvivesToTheRelease) {
  struct Case {
    const char* name;
    DWORD style;
    // When set, the subclass answers BM_SETSTATE itself, so the button's own procedure never marks
    // the button as pushed. The release then finds nothing to complete: no BN_CLICKED and no
    // toggled check.
    bool swallow_set_state;
    std::function<void()> act;
    size_t clicks;
    LRESULT check;
  };
  const auto press_and_release = [] {
    Down(kInside);
    Up(kInside);
  };
  // Moving out with the button down drops the pushed state but not the capture. So "released
  // outside" yields no click, while "out and back" gets the state back before the release and
  // yields one.
  const Case cases[] = {
      {"push click", BS_PUSHBUTTON, false, press_and_release, 1, 0},
      {"released outside", BS_PUSHBUTTON, false, [] { Down(kInside), Move(kOutside), Up(kOutside); }, 0, 0},
      {"out and back", BS_PUSHBUTTON, false, [] { Down(kInside), Move(kOutside), Move(kInside), Up(kInside); }, 1, 0},
      {"two quick clicks", BS_PUSHBUTTON, false, [&] { press_and_release(), press_and_release(); }, 2, 0},
      {"owner-drawn, mouse", BS_OWNERDRAW, false, press_and_release, 0, 0},
      {"owner-drawn, space", BS_OWNERDRAW, false, [] { user_test::Press(VK_SPACE); }, 1, 0},
      {"push-like check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, false, press_and_release, 1, BST_CHECKED},
      {"BM_SETSTATE swallowed", BS_AUTOCHECKBOX | BS_PUSHLIKE, true, press_and_release, 0, BST_UNCHECKED},
      {"swallowed, space", BS_AUTOCHECKBOX | BS_PUSHLIKE, true, [] { user_test::Press(VK_SPACE); }, 0, BST_UNCHECKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND button = Make(WC_BUTTON, c.style, 7, kButton, u"OK");
    // Installed only once Make has finished, so the messages of creation reach the button's own
    // procedure directly.
    if (c.swallow_set_state)
      Subclass::Install(button, [](UINT message, WPARAM, LPARAM) {
        return message == BM_SETSTATE ? std::optional<LRESULT>(0) : std::nullopt;
      });
    // The cases that press the space bar need this, because keys go to the focused window.
    SetFocus(button);
    c.act();
    Drain();
    // The expected list is built from the count: 2 clicks stand for {BN_CLICKED, BN_CLICKED}, and
    // 0 clicks for an empty list.
    EXPECT_EQ(Commands(button), std::vector<WORD>(c.clicks, BN_CLICKED));
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.check);
    // Holds for the swallowed cases as well: a button that never became pushed must still not keep
    // the capture after the release.
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_FALSE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The next case puts its button in the same place and may reuse the subclass, so this one has
    // to go first.
    DestroyWindow(button);
  }
}

// The check lives in own_check, outside the button. The toggle can work only if the button asks
// itself with BM_GETCHECK and stores with BM_SETCHECK: it reads 0, sends 1, and own_check becomes
// BST_CHECKED. A button that changed its internal field directly would leave own_check at 0.
TEST_F(ControlsTest, TheAutoCheckToggleGoesThroughTheButtonsOwnProcedure) {
  const HWND button = Make(WC_BUTTON, BS_AUTOCHECKBOX | BS_PUSHLIKE, 7, kButton);
  LRESULT own_check = BST_UNCHECKED;  // the subclass keeps the check itself
  Subclass::Install(button, [&](UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
    if (message == BM_GETCHECK) return own_check;
    // The comma operator stores the new check first and then makes 0 the returned answer.
    if (message == BM_SETCHECK) return own_check = static_cast<LRESULT>(wparam), 0;
    return std::nullopt;
  });
  Click(kInside);
  Drain();
  EXPECT_EQ(own_check, BST_CHECKED);
  EXPECT_EQ(Commands(button), std::vector<WORD>{BN_CLICKED});
}

TEST_F(ControlsTest, AnOwnerDrawnButtonAsksItsParentToDrawEachStateAtOnce) {
  RecordDrawStates();
  const HWND button = Make(WC_BUTTON, BS_OWNERDRAW, 7, kButton);
  // Drops the drawing done during creation, so the states below come from the press.
  draw_states_.clear();
  Down(kInside);
  Drain();
  ASSERT_FALSE(draw_states_.empty());
  // The press both pushes the button and gives it the focus, hence two bits. Moving out below
  // clears ODS_SELECTED and leaves ODS_FOCUS.
  EXPECT_EQ(draw_states_.back(), ODS_SELECTED | ODS_FOCUS);
  Move(kOutside);
  Drain();
  EXPECT_EQ(draw_states_.back(), ODS_FOCUS);
  Up(kOutside);
  Drain();
  // No Drain stands between this and the check on the list, so a WM_DRAWITEM that waited in the
  // queue for a later paint would fail the test.
  draw_states_.clear();
  EnableWindow(button, FALSE);  // drawn before EnableWindow returns
  ASSERT_FALSE(draw_states_.empty());
  EXPECT_EQ(draw_states_.back(), ODS_DISABLED);
}

TEST_F(ControlsTest, AParentReflectsDrawingAndCustomDrawBackWithTheControlsAnswer) {
  recording_.On(WM_DRAWITEM, [](HWND window, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    // The return value tells whether the control answered, and the answer itself comes back in
    // result. Without an answer the parent falls back to 0.
    return user::ReflectNotification(window, WM_DRAWITEM, wparam, lparam, &result) ? result : LRESULT{0};
  });
  recording_.On(WM_NOTIFY, [](HWND window, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    return user::ReflectNotification(window, WM_NOTIFY, wparam, lparam, &result) ? result : LRESULT{0};
  });
  const HWND button = Make(WC_BUTTON, BS_OWNERDRAW, 7, kButton);
  // Declines every message, so the button behaves as usual and the subclass merely records into
  // seen.
  Subclass::Install(button, [](UINT, WPARAM, LPARAM) { return std::nullopt; });
  RedrawWindowNow(button);
  // A reflected message comes back to the control under its own number plus OCM__BASE, which keeps
  // it apart from one meant for the control as a parent.
  EXPECT_NE(std::find(Subclass::seen.begin(), Subclass::seen.end(), OCM__BASE + WM_DRAWITEM), Subclass::seen.end());
  DestroyWindow(button);  // the subclass serves one window at a time

  // A trackbar whose reflected NM_CUSTOMDRAW answers CDRF_SKIPDEFAULT draws
  // nothing over the parent's white.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // The pass without skipping is the counter-proof: it shows that the default drawing does leave
  // marks in the sampled row, so finding none in the second pass means something.
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
    Subclass::Install(trackbar, [skip](UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
      if (message != OCM__BASE + WM_NOTIFY) return std::nullopt;
      const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
      EXPECT_EQ(draw->hdr.code, NM_CUSTOMDRAW);
      EXPECT_EQ(draw->dwDrawStage, CDDS_PREPAINT);
      return skip ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    });
    const HDC dc = GetDC(trackbar);
    const RECT all{0, 0, 200, 30};
    // The 200 by 30 rectangle covers the whole client area of the trackbar, so a pixel that is not
    // white afterwards was painted by the redraw.
    FillRect(dc, &all, white);
    ReleaseDC(trackbar, dc);
    RedrawWindowNow(trackbar);
    int painted = 0;
    // Reads the parent's surface, where the child's pixels appear at its offset. Row 75 is the
    // middle of a trackbar spanning 60 to 90, and x runs over its full width.
    for (int x = 10; x < 210; ++x) painted += SurfacePixel(parent_, x, 75) != 0xFFFFFF;
    EXPECT_EQ(painted > 0, !skip);
    DestroyWindow(trackbar);
  }
  DeleteObject(white);
}

TEST_F(ControlsTest, AStaticLetsClicksThroughUnlessItNotifies) {
  for (const DWORD style : {SS_LEFT, SS_LEFT | SS_NOTIFY}) {
    const HWND label = Make(WC_STATIC, style, 5, kButton, u"text");
    Click(kInside);
    // Drain returns the messages it took, and the first one's window tells whom the hit test chose
    // for the press.
    const std::vector<MSG> taken = Drain();
    ASSERT_FALSE(taken.empty());
    // A static without SS_NOTIFY is transparent to hit testing, so the press falls to the parent
    // beneath it.
    EXPECT_EQ(taken.front().hwnd, style & SS_NOTIFY ? label : parent_);
    // A notifying static tells its parent once per click.
    EXPECT_EQ(Commands(label), style & SS_NOTIFY ? std::vector<WORD>{STN_CLICKED} : std::vector<WORD>{});
    DestroyWindow(label);
  }
}

TEST_F(ControlsTest, AGroupBoxLetsClicksThroughToTheRadioButtonsItGroups) {
  // The box comes first, above the buttons it groups; a second group starts
  // at the button marked WS_GROUP.
  const HWND box = Make(WC_BUTTON, BS_GROUPBOX, 0, RECT{0, 0, 300, 200}, u"group");
  const HWND a = Make(WC_BUTTON, BS_AUTORADIOBUTTON, 1, RECT{10, 20, 90, 40});
  const HWND b = Make(WC_BUTTON, BS_AUTORADIOBUTTON, 2, RECT{10, 50, 90, 70});
  const HWND plain = Make(WC_BUTTON, BS_RADIOBUTTON, 3, RECT{10, 80, 90, 100});
  const HWND other = Make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 4, RECT{10, 110, 90, 130});
  // Setting a check by message does not clear the neighbours, so three buttons start out checked.
  // The click on b then has to clear a and plain, which share its group, and leave other alone.
  SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(plain, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  const auto checks = [&] {
    std::vector<LRESULT> states;
    for (HWND button : {a, b, plain, other}) states.push_back(SendMessageW(button, BM_GETCHECK, 0, 0));
    return states;
  };

  // An automatic one checks itself and clears the radio buttons of its group.
  Click(POINT{150, 160});
  // Screen (150, 160) is client (50, 60), inside b but also inside the box. Had the box caught the
  // click, b would stay unchecked.
  Drain();
  EXPECT_EQ(checks(), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(Commands(b), std::vector<WORD>{BN_CLICKED});
  EXPECT_TRUE(Commands(box).empty());
  // A plain one only tells its parent.
  Click(POINT{150, 190});
  Drain();
  // The states are the same as before the click, because checking a BS_RADIOBUTTON is left to its
  // parent, which does nothing here.
  EXPECT_EQ(checks(), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(Commands(plain), std::vector<WORD>{BN_CLICKED});
  // Where no button is, the click reaches the parent through the box.
  Click(POINT{350, 250});
  // Client (250, 150) is inside the 300 by 200 box but to the right of the buttons, which end at x
  // = 90.
  const std::vector<MSG> taken = Drain();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.front().hwnd, parent_);
  EXPECT_EQ(SendMessageW(a, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
  EXPECT_EQ(SendMessageW(box, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// Compares the control pixel by pixel with the same text drawn by DrawTextW into a memory bitmap,
// so wrapping, alignment and the treatment of & are all checked at once.
TEST_F(ControlsTest, StaticTextIsDrawnWrappedWithPrefixesUnlessToldOtherwise) {
  struct Case {
    DWORD style;
    const char16_t* text;
    UINT format;
  };
  const Case cases[] = {
      {SS_LEFT, u"Save &changes to the map before closing?\nYes or no", DT_WORDBREAK},
      {SS_LEFT | SS_NOPREFIX, u"Tom & Jerry\nnext line", DT_WORDBREAK | DT_NOPREFIX},
      {SS_CENTER, u"centred &text", DT_WORDBREAK | DT_CENTER},
      {SS_RIGHT | SS_NOPREFIX, u"right & text", DT_WORDBREAK | DT_RIGHT | DT_NOPREFIX},
  };
  // 120 by 60 pixels, the size of the bitmap below. The two must stay equal, since the comparison
  // walks both with the same x and y.
  const RECT area{10, 10, 130, 70};
  for (const Case& c : cases) {
    const HWND label = Make(WC_STATIC, c.style, 5, area, c.text);
    UpdateWindow(label);
    // The same text drawn by hand with the expected format.
    BITMAPINFO info{};
    // A positive height makes the bitmap bottom-up, so line y of the picture starts at (59 - y) *
    // 120 in memory: the top line at index 7080, the bottom line at 0.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, 60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP expected = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    const HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, expected);
    // The fill and the text background must match the grey that the static paints behind its text,
    // or nearly every pixel would differ.
    const HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
    RECT rect{0, 0, 120, 60};
    FillRect(dc, &rect, face);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkColor(dc, RGB(240, 240, 240));
    DrawTextW(dc, c.text, -1, &rect, c.format);
    // GDI may batch its calls, so they have to be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    int differing = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x)
        differing += (static_cast<const uint32_t*>(bits)[(59 - y) * 120 + x] & 0xFFFFFF) !=
                     SurfacePixel(parent_, 10 + x, 10 + y);
    EXPECT_EQ(differing, 0) << static_cast<int>(c.style);
    // The bitmap is still selected into this context, and a selected bitmap cannot be deleted, so
    // the context goes first.
    DeleteDC(dc);
    DeleteObject(expected);
    DeleteObject(face);
    DestroyWindow(label);
  }
}

TEST_F(ControlsTest, ABitmapStaticSizesItselfToThePictureAndLeavesItToTheCaller) {
  // Starts as 1 by 1 pixel, so the 2 by 2 found later can only come from the picture.
  const HWND picture = Make(WC_STATIC, SS_BITMAP, 207, RECT{10, 10, 11, 11});
  const uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};  // top-down 2x2
  const HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, pixels);
  // STM_SETIMAGE returns the image it replaces, and there was none yet.
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, bitmap), 0);
  RECT rect;
  GetClientRect(picture, &rect);
  EXPECT_EQ(rect.right, 2);
  EXPECT_EQ(rect.bottom, 2);
  UpdateWindow(picture);
  // The first and last pixel pin down the orientation: drawn upside down, the top left corner
  // would show 0x0000FF, the third value.
  EXPECT_EQ(SurfacePixel(parent_, 10, 10), 0xFF0000u);
  EXPECT_EQ(SurfacePixel(parent_, 11, 11), 0x123456u);
  EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), bitmap);
  DestroyWindow(picture);
  // The handle still names a bitmap after the control is gone, so the control did not delete it
  // and the caller has to.
  EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
  DeleteObject(bitmap);
}

TEST_F(ControlsTest, ATrackbarKeepsItsPositionInsideItsRange) {
  const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 100);
  struct Step {
    UINT message;
    LPARAM value;
    LRESULT pos;
  };
  // The steps build on one another. Lowering the maximum to 12 pulls 50 down to 12; 13 is cut to
  // 12 and -1 to 0; raising the minimum to 12 lifts 0 to 12; the range 2 to 8, minimum in the low
  // word, pulls it down to 8.
  const Step steps[] = {
      {TBM_SETPOS, 50, 50}, {TBM_SETRANGEMAX, 12, 12}, {TBM_SETPOS, 13, 12},
      {TBM_SETPOS, -1, 0},  {TBM_SETRANGEMIN, 12, 12}, {TBM_SETRANGE, MAKELPARAM(2, 8), 8},
  };
  for (const Step& step : steps) {
    SendMessageW(trackbar, step.message, TRUE, step.value);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), step.pos) << step.message << " " << step.value;
  }
}

TEST_F(ControlsTest, TrackbarKeysMoveByPagesAndLinesAndTellTheParent) {
  const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 12);
  SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 3);
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 5);
  SetFocus(trackbar);
  struct Case {
    UINT key;
    WORD code;
    LRESULT pos;
  };
  // From 5 with pages of 3, Page Down gives 8 and 11, then 14 is cut to 12. Page Up gives 9, Left
  // gives 8, and End and Home go to the limits 12 and 0.
  const Case cases[] = {
      {VK_NEXT, TB_PAGEDOWN, 8}, {VK_NEXT, TB_PAGEDOWN, 11}, {VK_NEXT, TB_PAGEDOWN, 12}, {VK_PRIOR, TB_PAGEUP, 9},
      {VK_LEFT, TB_LINEUP, 8},   {VK_END, TB_BOTTOM, 12},    {VK_HOME, TB_TOP, 0},
  };
  for (const Case& c : cases) {
    recording_.ClearLog();
    user_test::Press(c.key);
    Drain();
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), c.pos);
    std::vector<WORD> codes;
    for (const auto& r : recording_.Log())
      if (r.window == parent_ && r.message == WM_HSCROLL && static_cast<HWND>(r.lparam) == trackbar)
        codes.push_back(LOWORD(r.wparam));
    // The key going down reports the movement and its release reports TB_ENDTRACK, so one press
    // makes exactly two codes.
    EXPECT_EQ(codes, (std::vector<WORD>{c.code, TB_ENDTRACK}));
  }
}

}  // namespace

namespace {

// WM_HSCROLL codes the parent got from `control`, in order.
std::vector<WORD> ScrollCodes(RecordingClass& recording, HWND parent, HWND control) {
  // The low word of wparam is the TB_ code. For the thumb codes the high word carries a position,
  // which is left out here.
  std::vector<WORD> codes;
  for (const auto& r : recording.Log())
    if (r.window == parent && r.message == WM_HSCROLL && static_cast<HWND>(r.lparam) == control)
      codes.push_back(LOWORD(r.wparam));
  return codes;
}

TEST_F(ControlsTest, ATrackbarPagesTowardAClickAndFollowsItsThumb) {
  // 200 pixels wide at (110, 160) on the screen; the channel runs 8 to 192.
  const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
  // At 50 of 100 the thumb stands at 110 + 8 + 92 = 210. The click at 300 is to its right and so
  // moves one page of 20 toward it, to 70.
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 50);
  Down(POINT{300, 175});
  Up(POINT{300, 175});
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 70);
  EXPECT_EQ(ScrollCodes(recording_, parent_, trackbar), (std::vector<WORD>{TB_PAGEDOWN, TB_ENDTRACK}));
  recording_.ClearLog();
  // Where the thumb stands at 70: 70 * 184 / 100 is 128 in whole numbers, so 246 on the screen. A
  // press beside the thumb would page instead of dragging.
  const int thumb = 110 + 8 + 70 * 184 / 100;
  Down(POINT{thumb, 175});
  Move(POINT{110 + 8 + 92, 175});  // the middle of the channel
  Up(POINT{110 + 8 + 92, 175});
  // The drag ends 92 pixels into a channel of 184, half of it, hence 50.
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(ScrollCodes(recording_, parent_, trackbar),
            (std::vector<WORD>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  EXPECT_EQ(GetCapture(), 0u);
}

// A range as wide as LONG allows: its page is a fifth of it, and dragging
// the thumb past either end gives that end.
TEST_F(ControlsTest, ATrackbarOverTheWidestRangeKeepsItsArithmetic) {
  const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
  constexpr LONG kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
  SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, kMin);
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, kMax);
  // The span is 4294967295, more than a LONG can hold, so it is worked out in 64 bits; a fifth of
  // it is 858993459.
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPAGESIZE, 0, 0), (int64_t{kMax} - kMin) / 5);
  SendMessageW(trackbar, TBM_SETPOS, TRUE, kMin);
  const int left_end = 110 + 8, right_end = 110 + 192;
  Down(POINT{left_end, 175});
  // At 402 the mouse is beyond the trackbar, so the move arrives through the capture, and the
  // position must be cut to kMax instead of running over.
  Move(POINT{right_end + 100, 175});
  Up(POINT{right_end + 100, 175});
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), kMax);
  Down(POINT{right_end, 175});
  Move(POINT{left_end - 100, 175});
  Up(POINT{left_end - 100, 175});
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), kMin);
  SetFocus(trackbar);
  // A page below kMin does not fit in a LONG, so the subtraction must not wrap round to a large
  // positive position.
  user_test::Press(VK_PRIOR);
  Drain();
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), kMin);
}

// The trackbar's own procedure never sees the press, yet the later moves do reach it because the
// window has the capture. It must therefore go by a drag it began itself, and must not release a
// capture it did not take.
TEST_F(ControlsTest, ATrackbarWhosePressWasTakenIgnoresTheMoveAndRelease) {
  const HWND trackbar = Make(TRACKBAR_CLASS, TBS_NOTICKS, 9, RECT{10, 60, 210, 90});
  Subclass::Install(trackbar, [trackbar](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_LBUTTONDOWN) return std::nullopt;
    SetCapture(trackbar);  // a skinned slider takes the press and the capture itself
    return 0;
  });
  Down(POINT{300, 175});
  Move(POINT{250, 175});
  Up(POINT{250, 175});
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(ScrollCodes(recording_, parent_, trackbar).empty());
  EXPECT_EQ(GetCapture(), trackbar);
}

}  // namespace

// Typing into an edit: each character from the keyboard, the caret keys,
// Backspace and Delete, and a notification for each change the user made.
TEST_F(ControlsTest, AnEditTakesTypingAndTheCaretKeys) {
  const HWND edit = Make(WC_EDIT, WS_BORDER | WS_TABSTOP, 12, RECT{10, 60, 210, 84}, u"old");
  const auto type = [](std::u16string_view text) {
    for (const char16_t c : text) {
      // The virtual key is the same for all characters; what the edit inserts comes from the
      // one-character text passed along with the key.
      user::InjectKey('A', true, std::u16string_view(&c, 1));
      user::InjectKey('A', false);
    }
    Drain();
  };
  const auto text = [&] {
    char16_t buffer[64] = {};
    GetWindowTextW(edit, buffer, 64);
    return std::u16string(buffer);
  };
  SetFocus(edit);  // selects all, so typing replaces the old text
  Drain();
  type(u"abc");
  EXPECT_EQ(text(), u"abc");
  // One EN_CHANGE per character: the first replaces the selected "old" and inserts "a", and still
  // counts as a single change.
  EXPECT_EQ(Commands(edit), (std::vector<WORD>{EN_SETFOCUS, EN_CHANGE, EN_CHANGE, EN_CHANGE}));

  struct Step {
    const char* name;
    std::function<void()> act;
    std::u16string after;
  };
  // Each step starts from the text and caret the last one left. Two Lefts put the caret after "a",
  // so X gives "aXbc"; Backspace removes the X; Home and Delete remove "a"; "bc" is selected and
  // becomes "Z"; with a limit of 3 only "1" and "2" still fit.
  const Step steps[] = {
      {"left twice, then type", [&] { user_test::Press(VK_LEFT), user_test::Press(VK_LEFT), type(u"X"); }, u"aXbc"},
      {"backspace", [&] { user_test::Press(VK_BACK, {}), Drain(); }, u"abc"},
      {"home, delete", [&] { user_test::Press(VK_HOME), user_test::Press(VK_DELETE), Drain(); }, u"bc"},
      {"shift+end selects, typing replaces", [&] { user_test::Press(VK_END, {.shift = true}), Drain(), type(u"Z"); },
       u"Z"},
      {"the limit", [&] { SendMessageW(edit, EM_SETLIMITTEXT, 3, 0), type(u"12345"); }, u"Z12"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(text(), step.after) << step.name;
  }

  // Text set by the program is no change of the user's.
  recording_.ClearLog();
  SetWindowTextW(edit, u"set");
  EXPECT_TRUE(Commands(edit).empty());
  // Starting at 9 makes an output that was never written show up as a failure.
  DWORD from = 9, to = 9;
  // An end of -1 means the end of the text, which is 3 for "set".
  SendMessageW(edit, EM_SETSEL, 1, -1);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 1u);
  EXPECT_EQ(to, 3u);
}

TEST_F(ControlsTest, ANumberEditAndTheDialogNumberCalls) {
  const HWND edit = Make(WC_EDIT, ES_NUMBER, 13, RECT{10, 60, 210, 84});
  SetFocus(edit);
  // The edit refuses the "a" and the minus sign as they are typed, which leaves "25".
  for (const char16_t c : std::u16string_view(u"2a-5")) {
    user::InjectKey('A', true, std::u16string_view(&c, 1));
    user::InjectKey('A', false);
  }
  Drain();
  BOOL translated = FALSE;
  EXPECT_EQ(GetDlgItemInt(parent_, 13, &translated, FALSE), 25u);
  EXPECT_TRUE(translated);

  struct Case {
    const char16_t* text;
    BOOL is_signed;
    UINT value;
    BOOL translated;
  };
  // The cases sit on the edges of 32 bits: 4294967295 is the largest unsigned value and one more
  // fails, while signed numbers stop at 2147483647 but reach down to -2147483648. Blanks around
  // the number are allowed; a trailing letter or an empty text is not. A failure gives 0 with
  // translated FALSE.
  const Case cases[] = {
      {u" 30 ", FALSE, 30, TRUE},
      {u"-3", TRUE, static_cast<UINT>(-3), TRUE},
      {u"-3", FALSE, 0, FALSE},
      {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},
      {u"2147483648", TRUE, 0, FALSE},
      {u"-2147483648", TRUE, 0x80000000u, TRUE},
      {u"1x", FALSE, 0, FALSE},
      {u"", FALSE, 0, FALSE},
  };
  for (const Case& c : cases) {
    // Setting the text does not pass through the ES_NUMBER filter, which acts on typing, so texts
    // such as "-3" and "1x" can be tried here.
    SetWindowTextW(edit, c.text);
    EXPECT_EQ(GetDlgItemInt(parent_, 13, &translated, c.is_signed), c.value) << std::string(c.text, c.text + 1);
    EXPECT_EQ(translated, c.translated);
  }
  SetDlgItemInt(parent_, 13, 25, FALSE);
  EXPECT_EQ(GetDlgItemInt(parent_, 13, nullptr, FALSE), 25u);
  // The value travels as unsigned, 0xFFFFFFF9; the final TRUE makes it be written as "-7".
  SetDlgItemInt(parent_, 13, static_cast<UINT>(-7), TRUE);
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(parent_, 13, nullptr, TRUE)), -7);
}

// A drop-down list: texts in order, the choice by the keys and from the list
// a click opens, and a notification only for the user's choices.
TEST_F(ControlsTest, ADropDownListShowsOneItemAndOpensAsAList) {
  const HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST | WS_TABSTOP, 14, RECT{10, 60, 150, 84});
  for (const char16_t* paper : {u"A4", u"A3", u"B5 (JIS)"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
  // A start of -1 searches from the first item, and the answer is the index of the match.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"B5 (JIS)")), 2);
  EXPECT_TRUE(Commands(combo).empty());

  SetFocus(combo);
  user_test::Press(VK_DOWN);
  user_test::Press(VK_DOWN);
  user_test::Press(VK_DOWN);  // already the last
  Drain();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // Down moves from 0 to 1 and then 2. The third press changes nothing and so sends nothing,
  // leaving two notifications for three keys.
  EXPECT_EQ(Commands(combo), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE}));

  // A click opens the list; Down and Enter choose its first item.
  recording_.ClearLog();
  // Client (50, 70), inside the closed box. Item 2 is still the current one, yet the Down that
  // follows lands on item 0, so the open list does not step on from the current choice.
  Click(POINT{150, 170});
  user_test::Press(VK_DOWN);
  user_test::Press(VK_RETURN);
  Drain();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Commands(combo), (std::vector<WORD>{CBN_SELCHANGE}));
  char16_t text[16] = {};
  // The result is the length without the terminator, 2 for "A4". Index 3 below is one past the
  // last item and gives CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 2);
  EXPECT_EQ(std::u16string(text), u"A4");
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);
}
