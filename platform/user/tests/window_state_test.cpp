// Show states, owned windows following their owner, placements, the
// min/max information and moving and sizing by the pointer.
#include <gdi/gdi.h>
#include <gtest/gtest.h>

#include "support.h"

namespace {

using user_test::Drain;
using user_test::RecordingClass;

// Sets up a hidden owner of 300 by 200 at (100, 100) and a hidden popup it owns. Tests change
// their states and read the results from the window rectangles and the shared log.
class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The work area leaves out the top 30 rows, so maximizing to it differs from filling the
    // screen.
    user::SetScreen(RECT{0, 0, 1024, 768}, RECT{0, 30, 1024, 768});
    owner_ = recording_.Create(WS_POPUP | WS_MAXIMIZEBOX, 0, 0, RECT{100, 100, 400, 300});
    owned_ = recording_.Create(WS_POPUP, owner_, 0, RECT{150, 150, 250, 250});
  }
  void TearDown() override {
    // Takes the owned window with it.
    DestroyWindow(owner_);
    // Tests share the thread's queue, so messages left behind would reach the next one.
    Drain();
  }
  // The WM_SHOWWINDOW calls a window got, as (shown, status) pairs.
  std::vector<std::pair<WPARAM, LPARAM>> ShowCalls(HWND window) {
    std::vector<std::pair<WPARAM, LPARAM>> calls;
    for (const auto& r : recording_.Log())
      if (r.window == window && r.message == WM_SHOWWINDOW) calls.push_back({r.wparam, r.lparam});
    return calls;
  }

  RecordingClass recording_;
  HWND owner_ = 0;
  HWND owned_ = 0;
};

TEST_F(WindowStateTest, OwnedWindowsHideWithTheirMinimizedOwnerAndComeBack) {
  ShowWindow(owner_, SW_SHOW);
  // Shows the window without activating it.
  ShowWindow(owned_, SW_SHOWNA);
  recording_.ClearLog();
  ShowWindow(owner_, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(owner_));
  EXPECT_FALSE(IsWindowVisible(owned_));
  ShowWindow(owner_, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(owned_));
  // The status tells these calls from a direct ShowWindow, which gives 0.
  const std::vector<std::pair<WPARAM, LPARAM>> expected{{FALSE, SW_PARENTCLOSING}, {TRUE, SW_PARENTOPENING}};
  EXPECT_EQ(ShowCalls(owned_), expected);
  EXPECT_TRUE(ShowCalls(owner_).empty());  // it stayed visible throughout

  // A hidden owned window stays hidden; one minimized on its own comes back
  // minimized.
  ShowWindow(owned_, SW_MINIMIZE);
  // The owned window is already minimized here, and the owner's return must bring back that state,
  // not the normal one.
  ShowWindow(owner_, SW_MINIMIZE);
  ShowWindow(owner_, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(owned_));
  EXPECT_TRUE(IsIconic(owned_));
  ShowWindow(owned_, SW_HIDE);
  recording_.ClearLog();
  ShowWindow(owner_, SW_MINIMIZE);
  ShowWindow(owner_, SW_RESTORE);
  // The owner brings back only what it hid itself, and this window was hidden before.
  EXPECT_TRUE(ShowCalls(owned_).empty());
  EXPECT_FALSE(IsWindowVisible(owned_));
}

TEST_F(WindowStateTest, ShowWindowAnswersTheVisibilityBeforeAndReportsChangesOnly) {
  struct Case {
    int command;
    BOOL before;
    std::vector<std::pair<WPARAM, LPARAM>> calls;
  };
  // The rows run in order on one window, each starting from the state the last one left. `before`
  // is thus the visibility after the previous row, and maximizing a visible window sends no
  // WM_SHOWWINDOW.
  const Case cases[] = {
      {SW_SHOW, FALSE, {{TRUE, 0}}}, {SW_SHOW, TRUE, {}},  {SW_MAXIMIZE, TRUE, {}},
      {SW_HIDE, TRUE, {{FALSE, 0}}}, {SW_HIDE, FALSE, {}}, {SW_SHOWMINNOACTIVE, FALSE, {{TRUE, 0}}},
  };
  for (const Case& c : cases) {
    recording_.ClearLog();
    EXPECT_EQ(ShowWindow(owner_, c.command), c.before) << c.command;
    EXPECT_EQ(ShowCalls(owner_), c.calls) << c.command;
  }
}

TEST_F(WindowStateTest, MaximizingUsesTheWorkAreaAndPlacementsRemember) {
  // The handler changes the proposed values in place, and they are read back after it returns.
  recording_.On(WM_GETMINMAXINFO, [](HWND, WPARAM, LPARAM lparam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
    info->ptMaxSize.y -= 8;  // the window keeps a strip free
    return LRESULT{0};
  });
  ShowWindow(owner_, SW_SHOWMAXIMIZED);
  RECT rect;
  GetWindowRect(owner_, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right, 1024);
  // The work area is 738 high; less 8 that is 730, and from top 30 it ends at 760.
  EXPECT_EQ(rect.bottom, 768 - 8);
  bool maximized_size = false;
  for (const auto& r : recording_.Log())
    if (r.window == owner_ && r.message == WM_SIZE && r.wparam == SIZE_MAXIMIZED) maximized_size = true;
  EXPECT_TRUE(maximized_size);

  ShowWindow(owner_, SW_MINIMIZE);
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(GetWindowPlacement(owner_, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // The window was maximized when it was minimized, so the next restore goes to maximized and only
  // the one after it to the normal position.
  EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED);
  // The normal position outlasts both changes of state.
  EXPECT_EQ(placement.rcNormalPosition.left, 100);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 300);
  ShowWindow(owner_, SW_RESTORE);  // back to maximized
  EXPECT_TRUE(IsZoomed(owner_));
  ShowWindow(owner_, SW_RESTORE);
  GetWindowRect(owner_, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.right, 400);

  placement.showCmd = SW_SHOWNORMAL;
  placement.flags = 0;
  // Given in the same coordinates that GetWindowRect answers, with no shift for the work area's
  // top of 30.
  placement.rcNormalPosition = RECT{10, 40, 210, 140};
  ASSERT_TRUE(SetWindowPlacement(owner_, &placement));
  GetWindowRect(owner_, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.bottom, 140);
}

TEST_F(WindowStateTest, CaptionMovesAndTheCornerSizesWithinTheLimits) {
  recording_.On(WM_NCHITTEST, [](HWND window, WPARAM, LPARAM lparam) {
    RECT r;
    GetWindowRect(window, &r);
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    // The corner is tested first; the top 20 rows then act as the caption.
    if (p.x >= r.right - 10 && p.y >= r.bottom - 10) return HTBOTTOMRIGHT;
    return p.y < r.top + 20 ? HTCAPTION : HTCLIENT;
  });
  recording_.On(WM_GETMINMAXINFO, [](HWND, WPARAM, LPARAM lparam) {
    // No drag may make the window smaller than 120 by 90.
    reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = POINT{120, 90};
    return LRESULT{0};
  });
  ShowWindow(owner_, SW_SHOW);
  Drain();
  // The loop runs inside the press; the test feeds it from the press's own
  // WM_ENTERSIZEMOVE, as a person's later moves would arrive.
  std::vector<POINT> moves;
  POINT release{};
  // Queues the whole drag before the loop looks for input. `moves` and `release` are read through
  // references, so each case only has to refill them.
  recording_.On(WM_ENTERSIZEMOVE, [&](HWND, WPARAM, LPARAM) {
    for (POINT p : moves) user::InjectMouseMove(p);
    user::InjectMouseButton(user::MouseButton::kLeft, false, release);
    return LRESULT{0};
  });
  struct Case {
    POINT press;
    std::vector<POINT> moves;
    RECT expected;
  };
  // Each case starts where the last one ended. The second pulls the corner by (-245, -245), which
  // would leave a width of 55 and a negative height, so the limits give 120 by 90. The third grows
  // that by (335, 265), from (270, 240) to (605, 505).
  const Case cases[] = {
      {{200, 110}, {{210, 115}, {250, 160}}, {150, 150, 450, 350}},  // moved by (50, 50)
      {{445, 345}, {{300, 300}, {200, 100}}, {150, 150, 270, 240}},  // sized down to the minimum
      {{265, 235}, {{600, 500}}, {150, 150, 605, 505}},
  };
  for (const Case& c : cases) {
    moves = c.moves;
    release = c.moves.back();
    user::InjectMouseButton(user::MouseButton::kLeft, true, c.press);
    Drain();
    RECT rect;
    GetWindowRect(owner_, &rect);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
    // The loop must give up the capture when the button is released.
    EXPECT_EQ(GetCapture(), 0u);
  }
  EXPECT_EQ(recording_.MessagesOf(owner_, {WM_EXITSIZEMOVE}).size(), 3u);

  // A fast drag: the moves and the release were queued, as non-client
  // input on the caption, before the loop took the press.
  recording_.On(WM_ENTERSIZEMOVE, [](HWND, WPARAM, LPARAM) { return LRESULT{0}; });
  // The window is at (150, 150) again, so this press hits the caption. The drag of (40, 5) takes
  // it to (190, 155).
  user::InjectMouseButton(user::MouseButton::kLeft, true, {200, 160});
  user::InjectMouseMove({240, 165});
  user::InjectMouseButton(user::MouseButton::kLeft, false, {240, 165});
  Drain();
  RECT rect;
  GetWindowRect(owner_, &rect);
  EXPECT_EQ(rect.left, 190);
  EXPECT_EQ(rect.top, 155);
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WindowStateTest, CaptionDoubleClickMaximizesAndRestores) {
  // Every point counts as caption, so the presses hit it whether the window is maximized or not.
  recording_.On(WM_NCHITTEST, [](HWND, WPARAM, LPARAM) { return HTCAPTION; });
  recording_.On(WM_ENTERSIZEMOVE, [](HWND, WPARAM, LPARAM) {
    ReleaseCapture();  // ends the move the first press starts
    return LRESULT{0};
  });
  ShowWindow(owner_, SW_SHOW);
  // The first double click maximizes the window and the second restores it.
  for (bool zoomed : {true, false}) {
    // Two presses at the same point, with no clock change between them, make the second a double
    // click.
    for (int i = 0; i < 2; ++i) {
      user::InjectMouseButton(user::MouseButton::kLeft, true, {200, 200});
      user::InjectMouseButton(user::MouseButton::kLeft, false, {200, 200});
    }
    Drain();
    EXPECT_EQ(static_cast<bool>(IsZoomed(owner_)), zoomed);
  }
}

}  // namespace
