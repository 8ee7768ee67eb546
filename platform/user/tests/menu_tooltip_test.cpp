// Popup menus (their items and tracking them) and tooltips (tools, relayed
// pointer moves and the delays on the window manager's clock).
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "control_fixture.h"
#include "support.h"

namespace {

using user_test::Drain;
using user_test::Press;
using user_test::RecordingClass;

// Adds "text" with `id` (0: a separator) to the menu's end.
void Add(HMENU menu, UINT id, const char16_t* text, UINT state = MFS_ENABLED) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
  info.fType = id ? MFT_STRING : MFT_SEPARATOR;
  info.fState = state;
  info.wID = id;
  info.dwTypeData = const_cast<char16_t*>(text);
  // The item count is the position just past the last item, so the new item is appended. A failed
  // ASSERT here returns from Add only, and the calling test goes on.
  ASSERT_TRUE(InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info));
}

TEST(MenuItems, EnablingAndCheckingAnswerThePreviousState) {
  const HMENU menu = CreatePopupMenu();
  Add(menu, 10, u"&Zoom in");
  Add(menu, 0, u"");
  Add(menu, 11, u"Scale 1");
  Add(menu, 12, u"Scale 2");
  Add(menu, 13, u"Scale 3");
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  // Positions start at 0 and separators take one, so the third entry is command 11.
  EXPECT_EQ(GetMenuItemID(menu, 2), 11u);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_SEPARATOR);

  EXPECT_EQ(EnableMenuItem(menu, 10, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  // Each call answers with the state the previous call left, so the order of these two lines
  // matters.
  EXPECT_EQ(EnableMenuItem(menu, 10, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_GRAYED), static_cast<DWORD>(-1));
  // Position 0 and command 10 are the same item here. The next line reads it back by command to
  // show that both ways reach it.
  EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND), MF_GRAYED);

  // Inserting before a command puts the item at that command's place.
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING;
  info.wID = 9;
  info.dwTypeData = const_cast<char16_t*>(u"Home");
  // FALSE makes 10 a command rather than a position. The new item pushes the others down by one,
  // which puts commands 11 to 13 at positions 3 to 5 for the radio rows below.
  ASSERT_TRUE(InsertMenuItemW(menu, 10, FALSE, &info));
  EXPECT_EQ(GetMenuItemID(menu, 0), 9u);

  struct Radio {
    UINT first, last, check, flags;
    std::vector<UINT> checked;  // the commands left checked
  };
  // The rows run on the same menu, so each must also clear the mark left by the row before: the
  // check moves from 12 to 13 and then to 11.
  const Radio radios[] = {
      {11, 13, 12, MF_BYCOMMAND, {12}},
      {11, 13, 13, MF_BYCOMMAND, {13}},
      {3, 5, 3, MF_BYPOSITION, {11}},
  };
  for (const Radio& r : radios) {
    EXPECT_TRUE(CheckMenuRadioItem(menu, r.first, r.last, r.check, r.flags));
    std::vector<UINT> checked;
    // The marks are read by command even where the row set them by position, so a wrong
    // translation of positions would show.
    for (UINT id : {11u, 12u, 13u})
      if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) checked.push_back(id);
    EXPECT_EQ(checked, r.checked);
  }
  MENUITEMINFOW read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 11, FALSE, &read));
  // Checking as a radio item changes the item's type as well as its state.
  EXPECT_TRUE(read.fType & MFT_RADIOCHECK);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
}

// Values from WM_APP upwards are for an application's own messages, so this one cannot be mistaken
// for a system message.
constexpr UINT kRunStep = WM_APP + 1;

class MenuTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 500, 400});
    // The message carries an index into steps_. TrackPopupMenuEx does not return until the menu
    // closes, so a step posted beforehand is dispatched by the menu's own loop.
    recording_.On(kRunStep, [this](HWND, WPARAM index, LPARAM) {
      steps_.at(index)();
      return LRESULT{0};
    });
    SetActiveWindow(owner_);
    menu_ = CreatePopupMenu();
    // Positions 0 to 3 are: enabled, grayed, separator, enabled. The keyboard cases rely on the
    // two middle entries being skipped.
    Add(menu_, 1, u"Zoom in");
    Add(menu_, 2, u"Zoom out", MFS_GRAYED);
    Add(menu_, 0, u"");
    Add(menu_, 3, u"Home");
    Drain();
    recording_.ClearLog();
  }
  void TearDown() override {
    // A popup menu is not attached to a window, so destroying the owner would not free it.
    DestroyMenu(menu_);
    DestroyWindow(owner_);
  }
  // Runs `step` inside the menu's loop; each input is taken before the next.
  void During(std::function<void()> step) {
    // Steps are never removed, so an index stays valid after its step has run. Call this before
    // TrackPopupMenuEx, because afterwards the test is blocked until the menu closes.
    steps_.push_back(std::move(step));
    PostMessageW(owner_, kRunStep, steps_.size() - 1, 0);
  }
  // The rectangle depends on where the menu is shown, so this is called from inside a step rather
  // than while the cases are being built.
  POINT ItemCentre(UINT position) {
    RECT rect{};
    EXPECT_TRUE(GetMenuItemRect(owner_, menu_, position, &rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  RecordingClass recording_;
  HWND owner_ = 0;
  HMENU menu_ = 0;
  // Pushing onto a deque leaves the existing elements where they are, so a reference to a stored
  // step stays good when more are added.
  std::deque<std::function<void()>> steps_;
};

TEST_F(MenuTrackTest, TheChosenCommandIsReturnedOrPosted) {
  struct Case {
    const char* name;
    UINT flags;
    std::function<void()> act;
    // With TPM_RETURNCMD this is the chosen command, or 0 for none. Without it, it only tells
    // whether something was chosen, and the command itself goes to the owner as WM_COMMAND.
    BOOL answer;
    std::vector<WPARAM> posted;  // WM_COMMAND wParams the owner then gets
  };
  const auto click = [](POINT p) {
    user::InjectMouseButton(user::MouseButton::kLeft, true, p);
    user::InjectMouseButton(user::MouseButton::kLeft, false, p);
  };
  const Case cases[] = {
      {"click, returned", TPM_RETURNCMD, [&] { click(ItemCentre(3)); }, 3, {}},
      {"click, posted", 0, [&] { click(ItemCentre(0)); }, TRUE, {1}},
      {"grayed item",
       TPM_RETURNCMD,
       [&] {
         // Releasing over a grayed item neither chooses it nor closes the menu, so Escape is
         // needed to end the loop. The answer 0 shows that the release chose nothing.
         user::InjectMouseButton(user::MouseButton::kLeft, false, ItemCentre(1));
         user::InjectKey(VK_ESCAPE, true);
       },
       0,
       {}},
      {"outside",
       TPM_RETURNCMD,
       [&] {
         click(POINT{700, 700});
       },
       0,
       {}},
      {"keys skip grayed and separators",
       TPM_RETURNCMD,
       [] {
         // The first Down selects position 0. The second passes the grayed item and the separator
         // and lands on position 3, which is command 3.
         for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) user::InjectKey(key, true);
       },
       3,
       {}},
      {"up wraps",
       TPM_RETURNCMD,
       [] {
         // With nothing selected, Up starts at the last item, position 3. The second Up skips the
         // separator and the grayed item and reaches position 0, command 1.
         for (UINT key : {VK_UP, VK_UP, VK_RETURN}) user::InjectKey(key, true);
       },
       1,
       {}},
      {"esc", 0, [] { user::InjectKey(VK_ESCAPE, true); }, FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    During(c.act);
    recording_.ClearLog();
    EXPECT_EQ(TrackPopupMenuEx(menu_, c.flags, 200, 150, owner_, nullptr), c.answer);
    // The menu must give the mouse capture back however it was closed.
    EXPECT_EQ(GetCapture(), 0u);
    // WM_COMMAND is posted, not sent, so it reaches the log only once the queue is drained after
    // tracking ends.
    Drain();
    std::vector<WPARAM> posted;
    for (const auto& r : recording_.Log())
      if (r.message == WM_COMMAND) posted.push_back(r.wparam);
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(recording_.MessagesOf(owner_, {WM_INITMENUPOPUP}).size(), 1u);
  }
}

TEST_F(MenuTrackTest, TheOwnerPreparesTheMenuBeforeItShows) {
  // The owner grays command 1 when the menu is about to open. Down then has only position 3 left
  // to select, which is why Enter returns 3.
  recording_.On(WM_INITMENUPOPUP, [](HWND, WPARAM menu, LPARAM) {
    EnableMenuItem(static_cast<HMENU>(menu), 1, MF_BYCOMMAND | MF_GRAYED);
    return LRESULT{0};
  });
  During([] {
    user::InjectKey(VK_DOWN, true);
    user::InjectKey(VK_RETURN, true);
  });
  EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 200, 150, owner_, nullptr), 3);
}

TEST_F(MenuTrackTest, SubmenusOpenCloseAndGiveTheirItemsIds) {
  const HMENU scales = CreatePopupMenu();
  Add(scales, 11, u"1/25,000");
  Add(scales, 12, u"1/50,000");
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_SUBMENU | MIIM_STRING;
  info.hSubMenu = scales;
  info.dwTypeData = const_cast<char16_t*>(u"Scale");
  // From here the submenu belongs to menu_, and destroying menu_ in TearDown destroys it too.
  ASSERT_TRUE(InsertMenuItemW(menu_, 4, TRUE, &info));  // the last item, after "Home"

  // Once the submenu is shown, the pointer clicks its second item.
  const size_t click_second = steps_.size();
  steps_.push_back([&] {
    RECT rect{};
    ASSERT_TRUE(GetMenuItemRect(owner_, scales, 1, &rect));
    const POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    user::InjectMouseMove(at);
    user::InjectMouseButton(user::MouseButton::kLeft, true, at);
    user::InjectMouseButton(user::MouseButton::kLeft, false, at);
  });
  bool clicks_when_open = false;
  recording_.On(WM_INITMENUPOPUP, [&](HWND, WPARAM menu, LPARAM) {
    // The message comes before the submenu is on screen, so the click is posted rather than run
    // here. By the time the loop takes it, the item has a rectangle to ask for.
    if (clicks_when_open && static_cast<HMENU>(menu) == scales) PostMessageW(owner_, kRunStep, click_second, 0);
    return LRESULT{0};
  });

  const auto keys = [](std::vector<UINT> keys) {
    // The list is copied into the step, because the parameter is gone by the time the menu's loop
    // runs it.
    return [keys] {
      for (UINT key : keys) user::InjectKey(key, true);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool clicks_when_open;
    BOOL answer;
  };
  // Up from no selection picks the last item, position 4. Right and Enter both open the submenu
  // with 11 selected, so Down then gives 12. After Left or Escape the outer menu is still open at
  // position 4, and Up moves to "Home", command 3.
  const Case cases[] = {
      {"resting on the item opens it", [&] { user::InjectMouseMove(ItemCentre(4)); }, true, 12},
      {"right opens at the first item", keys({VK_UP, VK_RIGHT, VK_RETURN}), false, 11},
      {"enter opens too", keys({VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}), false, 12},
      {"left closes it", keys({VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}), false, 3},
      {"esc closes it alone", keys({VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}), false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks_when_open = c.clicks_when_open;
    During(c.act);
    recording_.ClearLog();
    EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 200, 150, owner_, nullptr), c.answer);
    EXPECT_EQ(GetCapture(), 0u);
    // The submenu was prepared once, at its item's position, and let go.
    std::vector<std::pair<UINT, WPARAM>> popups;
    for (const auto& r : recording_.Log()) {
      if (r.message == WM_INITMENUPOPUP || r.message == WM_UNINITMENUPOPUP) popups.emplace_back(r.message, r.wparam);
      if (r.message == WM_INITMENUPOPUP && r.wparam == scales) {
        // The low word of lParam is the position of the item that opens the submenu.
        EXPECT_EQ(LOWORD(r.lparam), 4);
      }
    }
    // The menus nest: the outer one is prepared first and let go last. Exactly one pair for each
    // also shows that the submenu was not reopened along the way.
    EXPECT_EQ(popups, (std::vector<std::pair<UINT, WPARAM>>{{WM_INITMENUPOPUP, menu_},
                                                            {WM_INITMENUPOPUP, scales},
                                                            {WM_UNINITMENUPOPUP, scales},
                                                            {WM_UNINITMENUPOPUP, menu_}}));
  }
}

// A tool (10, 10)-(60, 40) of a window at (100, 100), and the tooltip.
class TooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads a member through `this`, so TearDown has to take it out before the fixture
    // is destroyed.
    user::SetClockForTesting([this] { return now_; });
    owner_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 300, 200});
    child_ = recording_.Create(WS_CHILD | WS_VISIBLE, owner_, 5, RECT{100, 10, 150, 40});
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASS, u"", WS_POPUP, 0, 0, 0, 0, owner_, 0, 0, nullptr);
    ASSERT_NE(tip_, 0u);
    // The first tool is a rectangle in the owner's client area, named by a plain number. The
    // second is a whole window named by its handle, so its rectangle stays empty.
    AddTool(0, owner_, 1, RECT{10, 10, 60, 40}, u"拡大");
    AddTool(TTF_IDISHWND, owner_, child_, RECT{}, u"縮小");
    Drain();
  }
  void TearDown() override {
    // The tooltip goes first, while the windows it may have subclassed still exist.
    DestroyWindow(tip_);
    DestroyWindow(owner_);
    user::SetClockForTesting(nullptr);
  }
  void AddTool(UINT flags, HWND window, UINT_PTR id, RECT rect, const char16_t* text) {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = flags;
    info.hwnd = window;
    info.uId = id;
    info.rect = rect;
    info.lpszText = const_cast<char16_t*>(text);
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  }
  void Relay(HWND window, UINT message, POINT client) {
    // Tools added without TTF_SUBCLASS are not watched by the tooltip, so the test passes it the
    // messages itself. No real pointer moves, and the point is in the client area of `window`.
    MSG m{window, message, 0, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)), 0, {}};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // Moves the clock on and lets the queue take the timers now due.
  void Advance(uint64_t milliseconds) {
    // The clock has to move before the drain, since a timer is delivered only when the queue is
    // read at or after its due time.
    now_ += milliseconds;
    Drain();
  }
  std::u16string Shown() {
    // An empty answer means hidden, whatever text the tooltip's window may still hold.
    if (!IsWindowVisible(tip_)) return u"";
    char16_t text[32];
    GetWindowTextW(tip_, text, 32);
    return text;
  }

  uint64_t now_ = 10'000;
  RecordingClass recording_;
  HWND owner_ = 0, child_ = 0, tip_ = 0;
};

TEST_F(TooltipTest, ATipShowsAfterTheInitialDelayAndHidesAfterThePopDelay) {
  Relay(owner_, WM_MOUSEMOVE, {20, 20});
  // From a move at 10,000 the tip is due at 10,500. The second move comes at 10,499 and must not
  // restart the wait. Shown at 10,500, the tip stays through 15,499 and goes at 15,500.
  Advance(499);
  EXPECT_EQ(Shown(), u"");
  Relay(owner_, WM_MOUSEMOVE, {30, 25});  // moving inside the tool keeps the timer going
  Advance(1);
  EXPECT_EQ(Shown(), u"拡大");
  Advance(4999);
  EXPECT_EQ(Shown(), u"拡大");
  Advance(1);
  EXPECT_EQ(Shown(), u"");
}

TEST_F(TooltipTest, LeavingTheToolOrPressingHidesTheTip) {
  Relay(owner_, WM_MOUSEMOVE, {20, 20});
  Advance(500);
  ASSERT_EQ(Shown(), u"拡大");
  Relay(owner_, WM_MOUSEMOVE, {80, 80});  // outside every tool
  // The tip goes as soon as the move is relayed, without waiting for a timer. The long wait that
  // follows shows that no new one was started.
  EXPECT_EQ(Shown(), u"");
  Advance(1000);
  EXPECT_EQ(Shown(), u"");

  Relay(child_, WM_MOUSEMOVE, {5, 5});  // the whole child is a tool
  Advance(500);
  EXPECT_EQ(Shown(), u"縮小");
  Relay(child_, WM_LBUTTONDOWN, {5, 5});
  EXPECT_EQ(Shown(), u"");
  Relay(child_, WM_MOUSEMOVE, {6, 6});
  Advance(1000);
  EXPECT_EQ(Shown(), u"");  // not again until the pointer reaches another tool
  // Reaching a different tool lifts the block that the press put on the child's tool.
  Relay(owner_, WM_MOUSEMOVE, {20, 20});
  Advance(500);
  EXPECT_EQ(Shown(), u"拡大");
}

TEST_F(TooltipTest, DelaysCanBeChangedAndToolsRemoved) {
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
  Relay(owner_, WM_MOUSEMOVE, {20, 20});
  Advance(100);
  EXPECT_EQ(Shown(), u"拡大");
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner_;
  // A tool is found by its window and id together, the same pair AddTool gave it, so the other
  // fields can stay zero.
  info.uId = 1;
  SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  // Removing the tool whose tip is showing hides the tip at once, with no move or timer needed.
  EXPECT_EQ(Shown(), u"");
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(TooltipTest, ASubclassingTooltipSeesTheToolWindowsMouseItself) {
  const HWND other = recording_.Create(WS_CHILD | WS_VISIBLE, owner_, 6, RECT{160, 50, 190, 80});
  // Read before the tool is added, because adding it with TTF_SUBCLASS replaces the window's
  // procedure.
  const LONG_PTR procedure = GetWindowLongPtrW(other, GWLP_WNDPROC);
  AddTool(TTF_IDISHWND | TTF_SUBCLASS, owner_, other, RECT{}, u"現在地");
  // This tool is a rectangle of the owner, so here it is the owner's mouse messages that the
  // tooltip has to see.
  AddTool(TTF_SUBCLASS, owner_, 7, RECT{10, 50, 40, 80}, u"印刷");
  struct Case {
    POINT screen;
    std::u16string text;
  };
  const Case cases[] = {{{100 + 170, 100 + 60}, u"現在地"}, {{100 + 20, 100 + 60}, u"印刷"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    recording_.ClearLog();
    user::InjectMouseMove(c.screen);
    // The move must be taken before the clock advances. Otherwise the tooltip would first see it
    // at the later time, and its 500 ms wait would only begin there.
    Drain();
    Advance(500);
    EXPECT_EQ(Shown(), c.text);
    user::InjectMouseButton(user::MouseButton::kLeft, true, c.screen);
    Drain();
    EXPECT_EQ(Shown(), u"");
    user::InjectMouseButton(user::MouseButton::kLeft, false, c.screen);
    Drain();
    // The windows themselves still get their messages.
    EXPECT_EQ(recording_.MessagesOf(c.text == u"印刷" ? owner_ : other, {WM_MOUSEMOVE, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
  }
  // Deleting the tool gives the window its own procedure back.
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner_;
  // The id is the window's own handle, as it was when the tool was added with TTF_IDISHWND.
  info.uId = other;
  SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), procedure);
  user::InjectMouseMove({100 + 170, 100 + 60});
  Drain();
  Advance(500);
  // The tools that remain do not cover this point, so the wait brings up no tip.
  EXPECT_EQ(Shown(), u"");
}

}  // namespace
