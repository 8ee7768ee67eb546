// Mouse routing, capture, key-state flags, the wheel, keys, hooks, focus,
// activation and enabling, all through injected input.
#include <gdi/gdi.h>
#include <gtest/gtest.h>
#include <kernel/thread.h>

#include "support.h"

namespace {

using user_test::Drain;
using user_test::RecordingClass;

// A top-level window at (100, 100) with children: a (10,10)-(60,60) holding
// e at (5,5)-(25,25) of its client; b disabled; c hidden; d shaped to its
// top-left 20x20 corner.
class InputTest : public ::testing::Test {
 protected:
  // The children do not overlap each other, and e_ lies wholly inside a_, so a point has one
  // expected answer at each level. Child rectangles are in the parent's client area: a_ starts at
  // screen (110, 110), e_ at (115, 115) and d_ at (110, 170).
  void SetUp() override {
    top_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 300, 260});
    a_ = recording_.Create(WS_CHILD | WS_VISIBLE, top_, 1, RECT{10, 10, 60, 60});
    e_ = recording_.Create(WS_CHILD | WS_VISIBLE, a_, 5, RECT{5, 5, 25, 25});
    b_ = recording_.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, top_, 2, RECT{70, 10, 120, 60});
    c_ = recording_.Create(WS_CHILD, top_, 3, RECT{130, 10, 180, 60});
    d_ = recording_.Create(WS_CHILD | WS_VISIBLE, top_, 4, RECT{10, 70, 60, 120});
    // Once this succeeds the region belongs to the window, so the test keeps no handle and must
    // not delete it.
    SetWindowRgn(d_, CreateRectRgn(0, 0, 20, 20), FALSE);
    // Activation happens before the log is cleared, so its messages never show up in a test's
    // results.
    SetActiveWindow(top_);
    Drain();
    recording_.ClearLog();
  }
  void TearDown() override {
    // The capture is thread state, not fixture state. A test that stops early on a failed ASSERT
    // could still hold it, so it is dropped before the windows go.
    ReleaseCapture();
    DestroyWindow(top_);
  }
  // Both halves are injected before the caller takes either, so a caller has to Drain to see them
  // delivered.
  void Click(POINT p, user::Modifiers modifiers = {}) {
    user::InjectMouseButton(user::MouseButton::kLeft, true, p, modifiers);
    user::InjectMouseButton(user::MouseButton::kLeft, false, p, modifiers);
  }

  RecordingClass recording_;
  HWND top_, a_, b_, c_, d_, e_;
};

TEST_F(InputTest, APressGoesToTheDeepestVisibleEnabledWindowWhoseShapeHoldsIt) {
  struct Case {
    POINT screen;
    HWND window;
    POINT client;
  };
  // Client points are the screen point less each origin on the way down: (120, 120) less (100,
  // 100), (10, 10) and (5, 5) gives (5, 5) in e_. The last point is at (40, 40) of d_'s rectangle,
  // beyond its 20x20 region, so top_ takes it at (50, 110).
  const Case cases[] = {
      {{120, 120}, e_, {5, 5}},      {{140, 140}, a_, {30, 30}},    {{180, 120}, top_, {80, 20}},  // b is disabled
      {{240, 120}, top_, {140, 20}},                                                               // c is hidden
      {{115, 175}, d_, {5, 5}},      {{150, 210}, top_, {50, 110}},                                // outside d's shape
  };
  for (const Case& c : cases) {
    const HWND expected = c.window;
    EXPECT_EQ(WindowFromPoint(c.screen), expected);
    recording_.ClearLog();
    user::InjectMouseButton(user::MouseButton::kLeft, true, c.screen);
    const std::vector<MSG> taken = Drain();
    // The hit test and the cursor message are sent straight to the window procedure, so the press
    // is the one message that comes out of the queue.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].hwnd, expected);
    EXPECT_EQ(taken[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(taken[0].lParam), c.client.x);
    EXPECT_EQ(GET_Y_LPARAM(taken[0].lParam), c.client.y);
    EXPECT_EQ(recording_.MessagesOf(expected, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}));
    // The button must be up again before the next row, since the button state carries over between
    // injections.
    user::InjectMouseButton(user::MouseButton::kLeft, false, c.screen);
    Drain();
  }
}

TEST_F(InputTest, TransparentHitsFallToTheParent) {
  // Only e_ answers as transparent. Every other window keeps the default hit test, so the search
  // can stop at a_, which also holds the point.
  recording_.On(WM_NCHITTEST, [&](HWND window, WPARAM w, LPARAM l) {
    return window == e_ ? HTTRANSPARENT : DefWindowProcW(window, WM_NCHITTEST, w, l);
  });
  user::InjectMouseMove({120, 120});
  const std::vector<MSG> taken = Drain();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].hwnd, a_);
}

TEST_F(InputTest, CaptureTakesEverythingWithSignedCoordinatesUntilReleased) {
  Click({140, 140});
  Drain();
  SetCapture(a_);
  recording_.ClearLog();
  user::InjectMouseButton(user::MouseButton::kLeft, true, {140, 140});
  user::InjectMouseMove({50, 90});  // far outside, up and left
  user::InjectMouseButton(user::MouseButton::kLeft, false, {50, 90});
  user::InjectMouseMove({400, 400});  // the capture outlives the release
  std::vector<MSG> taken = Drain();
  // One message per injection, in order. The move to (50, 90) is measured from a_'s origin at
  // (110, 110), giving (-60, -20). The coordinates must be read as signed words, because an
  // unsigned read of -60 would give 65476.
  ASSERT_EQ(taken.size(), 4u);
  for (const MSG& m : taken) EXPECT_EQ(m.hwnd, a_);
  EXPECT_EQ(GET_X_LPARAM(taken[1].lParam), -60);
  EXPECT_EQ(GET_Y_LPARAM(taken[1].lParam), -20);
  // With the capture set the target is already known, so no hit test is made and no cursor is
  // asked for.
  EXPECT_TRUE(recording_.MessagesOf(a_, {WM_NCHITTEST, WM_SETCURSOR}).empty());
  ReleaseCapture();
  EXPECT_EQ(recording_.MessagesOf(a_, {WM_CAPTURECHANGED}), std::vector<UINT>{WM_CAPTURECHANGED});
  // The point lies outside top_, which ends at (300, 260), so without a capture no window of this
  // thread receives the move.
  user::InjectMouseMove({400, 400});
  EXPECT_TRUE(Drain().empty());  // nothing there
}

TEST_F(InputTest, KeyFlagsCarryButtonsShiftAndControlOnly) {
  using user::MouseButton;
  struct Case {
    MouseButton button;
    bool down;
    user::Modifiers modifiers;
    WPARAM flags;
  };
  // The rows depend on their order because held buttons carry over. The left button from the first
  // row is still down in the second, and a release reports the state after it, so letting go of
  // the left button leaves MK_RBUTTON alone. The last row leaves every button up.
  const Case cases[] = {
      {MouseButton::kLeft, true, {true, false, false}, MK_LBUTTON | MK_SHIFT},
      {MouseButton::kRight, true, {false, true, true}, MK_LBUTTON | MK_RBUTTON | MK_CONTROL},  // Alt stays out
      {MouseButton::kLeft, false, {}, MK_RBUTTON},
      {MouseButton::kRight, false, {}, 0},
      {MouseButton::kMiddle, true, {}, MK_MBUTTON},
      {MouseButton::kMiddle, false, {}, 0},
  };
  for (const Case& c : cases) {
    user::InjectMouseButton(c.button, c.down, {140, 140}, c.modifiers);
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, c.flags);
  }
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleAndAQuickSecondPress) {
  // Double clicks are a property of the class, so this window needs a class of its own beside the
  // fixture's.
  RecordingClass with(u"DoubleClicks", CS_DBLCLKS);
  HWND window = with.Create(WS_CHILD | WS_VISIBLE, top_, 9, RECT{150, 100, 190, 140});
  uint64_t now = 1000;
  user::SetClockForTesting([&] { return now; });
  struct Case {
    POINT at;
    uint64_t later;
    UINT expected;
  };
  // The clock runs 1000, 1100, 1200, 1800, 1900. The second press pairs with the first, and that
  // uses the pair up, so the press at 1200 counts as a first one again. The press at 1800 comes
  // 600 ms after the one before it, and the last is in time but 9 pixels to the right.
  const Case cases[] = {
      {{260, 210}, 0, WM_LBUTTONDOWN},   {{261, 211}, 100, WM_LBUTTONDBLCLK},
      {{261, 211}, 100, WM_LBUTTONDOWN},  // a third press starts again
      {{261, 211}, 600, WM_LBUTTONDOWN},  // too late
      {{270, 211}, 100, WM_LBUTTONDOWN},  // too far
  };
  for (const Case& c : cases) {
    now += c.later;
    user::InjectMouseButton(user::MouseButton::kLeft, true, c.at);
    user::InjectMouseButton(user::MouseButton::kLeft, false, c.at);
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, c.expected);
    EXPECT_EQ(taken[0].hwnd, window);
  }
  // Without the class style two quick presses stay presses.
  Click({140, 140});
  // The clock stands still and the point is the same, so only the missing class style keeps this
  // press from being a double click.
  Click({140, 140});
  std::vector<UINT> messages;
  for (const MSG& m : Drain()) messages.push_back(m.message);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // The clock function refers to the local `now`, so it must be replaced before that variable goes
  // out of scope.
  user::SetClockForTesting({});
  DestroyWindow(window);
}

TEST_F(InputTest, TheWheelGoesToTheFocusWindowInNotches) {
  user::InjectMouseWheel(-240, {250, 200});  // no focus yet: the window under the point
  SetFocus(e_);
  user::InjectMouseWheel(120, {250, 200}, {false, true, false});
  const std::vector<MSG> taken = Drain();
  ASSERT_EQ(taken.size(), 2u);
  // Both turns are taken after SetFocus, yet the first is expected at top_: the wheel's target is
  // settled when the turn is injected. The condition also makes the check fail if the focus did
  // not reach e_.
  EXPECT_EQ(taken[0].hwnd, GetFocus() == e_ ? top_ : 0u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[0].wParam), -240);
  EXPECT_EQ(taken[1].hwnd, e_);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[1].wParam), 120);
  EXPECT_EQ(LOWORD(taken[1].wParam), MK_CONTROL);
  EXPECT_EQ(GET_X_LPARAM(taken[1].lParam), 250);  // screen coordinates
  // The default procedure hands the wheel to the parent.
  EXPECT_EQ(recording_.MessagesOf(a_, {WM_MOUSEWHEEL}), std::vector<UINT>{WM_MOUSEWHEEL});
}

// A non-zero answer swallows the key, and this hook does not call the next one.
LRESULT DropKeyB(int code, WPARAM key, LPARAM) { return key == 'B' ? 1 : 0; }
// Hook procedures are plain functions without a context argument, so the count and the handle live
// at namespace scope. The test resets the count before it injects keys.
int passed_on = 0;
HHOOK second_hook = 0;
LRESULT CountAndPassOn(int code, WPARAM key, LPARAM flags) {
  ++passed_on;
  return CallNextHookEx(second_hook, code, key, flags);
}

TEST_F(InputTest, KeysReachTheFocusThroughHooksAndTranslateIntoCharacters) {
  SetFocus(a_);
  HHOOK first = SetWindowsHookExW(WH_KEYBOARD, DropKeyB, 0, GetCurrentThreadId());
  // The hook installed last runs first. It therefore counts every key and reaches DropKeyB only
  // through CallNextHookEx, whose answer it must return for 'B' to be dropped.
  second_hook = SetWindowsHookExW(WH_KEYBOARD, CountAndPassOn, 0, GetCurrentThreadId());
  passed_on = 0;
  user::InjectKey('A', true, u"a");
  user::InjectKey('B', true, u"b");
  user::InjectKey('A', false);
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const MSG& m : Drain()) {
    EXPECT_EQ(m.hwnd, a_);
    got.push_back({m.message, m.wParam});
  }
  // The dropped 'B' leaves neither a WM_KEYDOWN nor a WM_CHAR. The character for 'A' comes out
  // ahead of the key release, although that release was injected before anything was taken.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}));
  EXPECT_EQ(passed_on, 3);
  EXPECT_TRUE(UnhookWindowsHookEx(first));
  EXPECT_TRUE(UnhookWindowsHookEx(second_hook));
  EXPECT_FALSE(UnhookWindowsHookEx(first));
  // A negative value means the key is down. The hook kept the message from the window but did not
  // stop the key state from changing.
  EXPECT_TRUE(GetKeyState('B') < 0);
  user::InjectKey('B', false);
  Drain();
  EXPECT_FALSE(GetKeyState('B') < 0);
}

// Mouse input queued before the input ahead of it was taken goes where the
// capture is when it is taken: a press that takes the capture brings the
// drag after it along, and a move that gives the capture up sends the press
// after it to the window under the pointer.
TEST_F(InputTest, MouseInputQueuedAheadFollowsTheCaptureTheEarlierInputSets) {
  user::InjectMouseButton(user::MouseButton::kLeft, true, {150, 150});  // on a
  user::InjectMouseMove({160, 190});                                    // over d's window rectangle
  user::InjectMouseButton(user::MouseButton::kLeft, false, {160, 190});
  std::vector<std::pair<HWND, UINT>> got;
  // The callback runs for each message before the next one is taken, so the capture set on the
  // press is in place when the move is routed. Without it the last two would miss a_, which ends
  // at y = 160.
  for (const MSG& m : Drain([&](const MSG& m) {
         if (m.message == WM_LBUTTONDOWN) SetCapture(m.hwnd);
         if (m.message == WM_LBUTTONUP) ReleaseCapture();
       }))
    got.push_back({m.hwnd, m.message});
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{a_, WM_LBUTTONDOWN}, {a_, WM_MOUSEMOVE}, {a_, WM_LBUTTONUP}}));

  SetCapture(a_);
  user::InjectMouseMove({200, 200});
  user::InjectMouseButton(user::MouseButton::kLeft, true, {200, 200});
  got.clear();
  for (const MSG& m : Drain([&](const MSG& m) {
         if (m.message == WM_MOUSEMOVE && m.hwnd == a_) ReleaseCapture();
       }))
    got.push_back({m.hwnd, m.message});
  // The press was injected while a_ held the capture, but it is routed after the move has released
  // it. The hit test at (200, 200) then finds top_.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{a_, WM_MOUSEMOVE}, {top_, WM_LBUTTONDOWN}}));
  user::InjectMouseButton(user::MouseButton::kLeft, false, {200, 200});
  Drain();
}

TEST_F(InputTest, KeysTypedAheadFollowTheFocusTheEarlierKeysMove) {
  SetFocus(a_);
  Drain();
  // The first key moves the focus, as Tab does in a dialog; both were typed
  // before either was taken.
  user::InjectKey(VK_TAB, true);
  user::InjectKey('X', true, u"x");
  std::vector<std::pair<HWND, UINT>> got;
  for (const MSG& m : Drain([&](const MSG& m) {
         if (m.message == WM_KEYDOWN && m.wParam == VK_TAB) SetFocus(e_);
       }))
    got.push_back({m.hwnd, m.message});
  // Tab was injected without text and so yields no WM_CHAR. The character for 'X' follows its key
  // press to e_.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{a_, WM_KEYDOWN}, {e_, WM_KEYDOWN}, {e_, WM_CHAR}}));
  user::InjectKey(VK_TAB, false);
  user::InjectKey('X', false);
  Drain();
}

TEST_F(InputTest, ActivationAndFocusMessagesInOrder) {
  HWND other = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{400, 100, 500, 200});
  // With the focus in a child, losing activation and losing the focus show up on different
  // windows, top_ and a_.
  SetFocus(a_);
  Drain();
  recording_.ClearLog();
  // A press in the inactive window activates it first.
  Click({450, 150});
  Drain();
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& r : recording_.Log())
    if (r.message != WM_NCHITTEST && r.message != WM_SETCURSOR && r.message != WM_LBUTTONUP)
      order.push_back({r.window, r.message});
  // The pressed window is asked first. Then the old side is taken down completely, activation
  // before focus, before the new side is set up, and the press itself arrives last.
  const std::vector<std::pair<HWND, UINT>> expected{
      {other, WM_MOUSEACTIVATE}, {top_, WM_NCACTIVATE}, {top_, WM_ACTIVATE},  {a_, WM_KILLFOCUS},
      {other, WM_NCACTIVATE},    {other, WM_ACTIVATE},  {other, WM_SETFOCUS}, {other, WM_LBUTTONDOWN},
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);
  DestroyWindow(other);
  // The focus goes with the destroyed window and is not handed back to a_.
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(InputTest, DisablingBlocksInputOnlyAndReportsChangesOnce) {
  SetFocus(a_);
  SetCapture(a_);
  // The answer tells whether the window was disabled before the call, not whether the call worked,
  // so FALSE is right for the first change.
  EXPECT_FALSE(EnableWindow(top_, FALSE));
  EXPECT_TRUE(EnableWindow(top_, FALSE));  // already disabled: no second WM_ENABLE
  EXPECT_EQ(recording_.MessagesOf(top_, {WM_ENABLE, WM_CANCELMODE}), (std::vector<UINT>{WM_CANCELMODE, WM_ENABLE}));
  // a_ is itself still enabled, but it cannot keep the focus under a disabled parent.
  EXPECT_EQ(GetFocus(), 0u);
  // Any capture is cleared so that the click below has to find its window by position.
  ReleaseCapture();
  Click({140, 140});
  user::InjectKey('A', true, u"a");
  PostMessageW(a_, WM_USER, 0, 0);  // posted messages still arrive
  std::vector<UINT> got;
  for (const MSG& m : Drain()) got.push_back(m.message);
  EXPECT_EQ(got, std::vector<UINT>{WM_USER});
  EXPECT_TRUE(EnableWindow(top_, TRUE));
  // One message for disabling and one for enabling. The repeated disable in between added none.
  EXPECT_EQ(recording_.MessagesOf(top_, {WM_ENABLE}), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));
  // The key counts as down even though its press reached no window, so it is released for the
  // tests that follow.
  user::InjectKey('A', false);
}

}  // namespace
