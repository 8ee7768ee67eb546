// Dialogs from templates, the dialog manager's keys and focus, the modal
// loop, and the system message box.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include <user/icon.h>

#include "control_fixture.h"
#include "support.h"

namespace {

using user_test::Drain;
using user_test::Press;
using user_test::RecordingClass;

constexpr UINT kRunStep = WM_APP + 1;

// Runs steps inside a modal loop: each posted step runs when the loop takes
// it, so a step sees the dialog the loop serves.
class Driver {
 public:
  // The window is created without WS_VISIBLE and is not the owner of the dialogs, so a modal loop
  // that disables the owner still delivers its messages.
  Driver() : window_(recording_.Create(WS_POPUP, 0, 0, RECT{0, 0, 10, 10})) {
    recording_.On(kRunStep, [this](HWND, WPARAM index, LPARAM) {
      steps_.at(index)();
      return LRESULT{0};
    });
  }
  ~Driver() { DestroyWindow(window_); }
  // Posts a step; it runs when a loop takes it.
  void Post(std::function<void()> step) {
    // Steps are never removed, so the index posted with a message stays valid. A deque also keeps
    // its elements in place when it grows at the end, which matters because a step runs straight
    // out of the container.
    steps_.push_back(std::move(step));
    PostMessageW(window_, kRunStep, steps_.size() - 1, 0);
  }

 private:
  // Has to stay above window_: members are initialised in this order, and the window is created
  // through this object.
  RecordingClass recording_{u"DialogDriver"};
  HWND window_;
  std::deque<std::function<void()>> steps_;  // a running step may post more
};

// Types keys into the active dialog from inside its loop. A key goes to
// the window focused when it is injected, so each is taken before the next.
void Type(const std::vector<UINT>& keys) {
  // Taken before the first key, because a key such as Enter may close the dialog and change the
  // active window.
  const HWND dialog = GetActiveWindow();
  for (UINT key : keys) {
    Press(key);
    MSG m;
    // Takes keyboard messages alone and leaves posted steps, timers and the rest to the modal loop
    // underneath.
    while (PeekMessageW(&m, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
      if (!IsDialogMessageW(dialog, &m)) {
        // Reached for keys the dialog manager did not handle; those it did handle must not be
        // dispatched a second time.
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
  }
}

INT_PTR EndOnCommand(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  // The id of the control that sent the command becomes the result of the modal call, so pressing
  // OK yields IDOK.
  if (message == WM_COMMAND) EndDialog(dialog, LOWORD(wparam));
  return message == WM_INITDIALOG;
}

// Positions are in dialog units. Only x varies; the rest is fixed at y 10, width 40 and height 14.
DialogItem Item(const char16_t* class_name, int id, DWORD style, short x, const char16_t* text = u"") {
  return DialogItem{class_name, text, id, WS_VISIBLE | style, 0, x, 10, 40, 14};
}

// OK (the default button), Cancel, and a trackbar first in the tab order.
DialogTemplate ThreeItems() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | DS_MODALFRAME | DS_SETFONT;
  dialog.cx = 200;
  dialog.cy = 60;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // The order here is also the tab order: the trackbar with id 10, then OK, Cancel and the button
  // with id 3. Tests that count Tab presses depend on it.
  dialog.items = {Item(TRACKBAR_CLASS, 10, WS_TABSTOP, 5),
                  Item(WC_BUTTON, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 50, u"OK"),
                  Item(WC_BUTTON, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 100, u"Cancel"),
                  Item(WC_BUTTON, 3, WS_TABSTOP | BS_PUSHBUTTON, 150, u"Other")};
  return dialog;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 500, 400});
    SetActiveWindow(owner_);
    Drain();
  }
  void TearDown() override {
    // Both hooks are global and may refer to locals of the test that has just ended, so they are
    // taken out before anything else runs.
    user::SetMessageBoxHookForTesting(nullptr);
    user::SetClockForTesting(nullptr);
    DestroyWindow(owner_);
    Drain();
  }

  RecordingClass recording_;
  HWND owner_ = 0;
  Driver driver_;
};

TEST_F(DialogTest, EnterPressesTheFocusedOrDefaultButtonAndEscCancels) {
  struct Case {
    const char* name;
    std::optional<int> set_default;  // DM_SETDEFID in WM_INITDIALOG
    std::vector<UINT> keys;          // typed in the dialog, the trackbar focused first
    INT_PTR result;
  };
  // With the trackbar focused, Enter presses the default button, which is OK or the one set by
  // DM_SETDEFID. Two Tabs lead past OK to Cancel, and there Enter presses Cancel even though 3 was
  // made the default.
  const Case cases[] = {
      {"enter, template default", std::nullopt, {VK_RETURN}, IDOK},
      {"esc", std::nullopt, {VK_ESCAPE}, IDCANCEL},
      {"enter after DM_SETDEFID", 3, {VK_RETURN}, 3},
      {"focused push button", 3, {VK_TAB, VK_TAB, VK_RETURN}, IDCANCEL},
      {"space on the focused button", std::nullopt, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A DLGPROC is a plain function pointer, so the lambda below cannot capture anything; a static
    // is how it gets at the case's value.
    static std::optional<int> set_default;
    set_default = c.set_default;
    const DLGPROC procedure = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG && set_default) SendMessageW(dialog, DM_SETDEFID, *set_default, 0);
      if (message == WM_COMMAND) EndDialog(dialog, LOWORD(wparam));
      return message == WM_INITDIALOG;
    };
    // Posted ahead of the call because DialogBoxIndirectParamW does not return until the dialog
    // ends. The references stay valid, since the step runs while that call is still on the stack.
    driver_.Post([&] {
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10);  // WM_INITDIALOG answered TRUE: the first tab stop
      Type(c.keys);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(0, ThreeItems(), owner_, procedure, 0), c.result);
  }
}

TEST_F(DialogTest, TabCyclesThroughVisibleEnabledTabStopsInTemplateOrder) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_VISIBLE;
  dialog.cx = 300;
  dialog.cy = 40;
  // Button 2 is disabled, 3 is no tab stop and 5 is hidden below, so Tab has just 1 and 4 to go
  // between.
  dialog.items = {Item(WC_BUTTON, 1, WS_TABSTOP, 5), Item(WC_BUTTON, 2, WS_TABSTOP | WS_DISABLED, 50),
                  Item(WC_BUTTON, 3, 0, 95), Item(WC_BUTTON, 4, WS_TABSTOP, 140), Item(WC_BUTTON, 5, WS_TABSTOP, 185)};
  // Item puts WS_VISIBLE on whatever it makes, so hiding the last button has to be done
  // afterwards.
  dialog.items[4].style &= ~WS_VISIBLE;
  const HWND window = CreateDialogIndirectParamW(0, dialog, owner_, EndOnCommand, 0);
  ASSERT_NE(window, 0u);
  const auto pump = [&] {
    MSG m;
    // A modeless dialog has no loop of its own, so the test has to offer each message to the
    // dialog manager itself.
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(window, &m)) DispatchMessageW(&m);
  };
  pump();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1);
  const std::pair<bool, int> steps[] = {{false, 4}, {false, 1}, {true, 4}, {true, 1}};
  for (const auto& [shift, id] : steps) {
    // Shift is already up again when the messages are pumped, so the direction must follow the key
    // state that belongs to the Tab message and not the state at the time of pumping.
    if (shift) user::InjectKey(VK_SHIFT, true);
    Press(VK_TAB);
    if (shift) user::InjectKey(VK_SHIFT, false);
    pump();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id) << shift;
  }
  DestroyWindow(window);
}

TEST_F(DialogTest, InitDialogAnsweringFalseKeepsTheFocusTheProcedureChose) {
  const DLGPROC procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    // Cancel is not the first tab stop, so a dialog manager that set the focus regardless would
    // end up on the trackbar.
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    return FALSE;
  };
  const HWND window = CreateDialogIndirectParamW(0, ThreeItems(), owner_, procedure, 0);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  DestroyWindow(window);
}

TEST_F(DialogTest, TheModalLoopServesTheThreadWhileTheOwnerIsDisabled) {
  uint64_t now = 1000;
  user::SetClockForTesting([&] { return now; });
  for (const bool owner_enabled : {true, false}) {
    SCOPED_TRACE(owner_enabled);
    EnableWindow(owner_, owner_enabled);
    // A timer of another window, due as soon as the loop is idle, ends the
    // dialog from inside the loop.
    static HWND owner;
    owner = owner_;
    RecordingClass other(u"OtherWindow");
    const HWND timer_window = other.Create(WS_POPUP);
    static bool owner_was_disabled;
    // Reset in each pass, or the TRUE from the first would hide a failure in the second.
    owner_was_disabled = false;
    other.On(WM_TIMER, [&](HWND window, WPARAM, LPARAM) {
      // Stopped before the dialog is ended, so the timer cannot fire again into a later loop.
      KillTimer(window, 7);
      owner_was_disabled = !IsWindowEnabled(owner);
      EndDialog(GetActiveWindow(), 42);
      return LRESULT{0};
    });
    SetTimer(timer_window, 7, 100, nullptr);
    // The timer set at 1000 is due at 1100, and moving the clock to 1200 makes it overdue before
    // the loop starts, with no real waiting.
    now += 200;
    EXPECT_EQ(DialogBoxIndirectParamW(0, ThreeItems(), owner_, EndOnCommand, 0), 42);
    EXPECT_TRUE(owner_was_disabled);
    // The loop puts back the state it found: an owner that was disabled beforehand has to stay
    // disabled.
    EXPECT_EQ(IsWindowEnabled(owner_) != FALSE, owner_enabled);
    DestroyWindow(timer_window);
  }
  EnableWindow(owner_, TRUE);
}

TEST_F(DialogTest, WmQuitEndsTheModalLoopAndIsPostedAgain) {
  driver_.Post([] { PostQuitMessage(5); });
  EXPECT_EQ(DialogBoxIndirectParamW(0, ThreeItems(), owner_, EndOnCommand, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  MSG m;
  // The modal loop consumes the WM_QUIT that ends it, so it has to post another with the same exit
  // code, 5, for the loop outside to end as well.
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 5u);
}

TEST_F(DialogTest, ItemsArePlacedInDialogUnitsOfTheDialogFont) {
  DialogTemplate small = ThreeItems();
  DialogTemplate large = ThreeItems();
  large.point_size = 18;
  LONG widths[2];
  int index = 0;
  for (const DialogTemplate& dialog : {small, large}) {
    const HWND window = CreateDialogIndirectParamW(0, dialog, owner_, EndOnCommand, 0);
    const LONG units = GetDialogBaseUnitsOf(window);
    const int bx = LOWORD(units), by = HIWORD(units);
    EXPECT_GT(bx, 2);
    EXPECT_GT(by, bx);
    RECT item;
    GetWindowRect(GetDlgItem(window, IDOK), &item);
    // A RECT is two points, so both corners go from screen to client coordinates in one call.
    MapWindowPoints(0, window, reinterpret_cast<POINT*>(&item), 2);
    RECT expected{50, 10, 90, 24};
    MapDialogRect(window, &expected);
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height, rounded to the nearest pixel. With a base width of 7, x = 50 gives 352 / 4 = 88.
    EXPECT_EQ(item.left, (50 * bx + 2) / 4);
    EXPECT_EQ(item.top, (10 * by + 4) / 8);
    EXPECT_EQ(item.right, expected.right);
    EXPECT_EQ(item.bottom, expected.bottom);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, (200 * bx + 2) / 4);
    widths[index++] = bx;
    DestroyWindow(window);
  }
  EXPECT_GT(widths[1], widths[0]);
}

TEST_F(DialogTest, AHandledMessageAnswersThroughMsgResultExceptTheDirectOnes) {
  static const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const DLGPROC procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_NOTIFY) {
      // For most messages the procedure's return only says that it handled them; the sender
      // receives the value stored here.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
      return TRUE;
    }
    // The colour messages are an exception: the return value itself is the answer, so the brush
    // goes back directly.
    if (message == WM_CTLCOLORSTATIC) return static_cast<INT_PTR>(brush);
    return message == WM_INITDIALOG;
  };
  const HWND window = CreateDialogIndirectParamW(0, ThreeItems(), owner_, procedure, 0);
  NMHDR header{GetDlgItem(window, 10), 10, NM_CUSTOMDRAW};
  EXPECT_EQ(SendMessageW(window, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&header)), CDRF_SKIPDEFAULT);
  EXPECT_EQ(SendMessageW(window, WM_CTLCOLORSTATIC, 0, 0), static_cast<LRESULT>(brush));
  EXPECT_EQ(SendMessageW(window, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
  DestroyWindow(window);
}

TEST_F(DialogTest, AHostedComponentIsReachedThroughItsItem) {
  // Its address is all that counts, as something for the lookup to be compared with.
  static int component = 0;
  RecordingClass host(u"ComponentHost");
  host.On(WM_GETHOSTEDOBJECT, [](HWND, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(&component); });
  DialogTemplate dialog = ThreeItems();
  dialog.items.push_back(Item(u"ComponentHost", 20, 0, 5));
  const HWND window = CreateDialogIndirectParamW(0, dialog, owner_, EndOnCommand, 0);
  EXPECT_EQ(GetDlgItemObject(window, 20), &component);
  // A plain button does not offer a hosted object, and the lookup then gives a null pointer.
  EXPECT_EQ(GetDlgItemObject(window, IDOK), nullptr);
  DestroyWindow(window);
}

TEST_F(DialogTest, TheMessageBoxHookAnswersInsteadOfABox) {
  std::u16string seen;
  // The hook's return value becomes the result of MessageBoxW. No box opens and no loop runs, so
  // no step has to be posted to close one.
  user::SetMessageBoxHookForTesting([&](HWND owner, std::u16string_view text, std::u16string_view, UINT type) {
    EXPECT_EQ(owner, owner_);
    EXPECT_EQ(type, MB_YESNO | MB_ICONEXCLAMATION);
    seen = text;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(owner_, u"Delete?", u"Map", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  EXPECT_EQ(seen, u"Delete?");
}

TEST_F(DialogTest, MessageBoxButtonsDefaultsAndEsc) {
  struct Case {
    UINT type;
    std::vector<UINT> keys;
    int result;
  };
  // Esc chooses Cancel where there is one, and OK in a box with nothing else. MB_DEFBUTTON3 on a
  // box of two buttons falls back to the first, hence IDYES. A Tab from Abort moves to Retry.
  const Case cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
      {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},  // Esc does nothing without Cancel
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, {VK_RETURN}, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, {VK_RETURN}, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {VK_TAB, VK_RETURN}, IDRETRY},
      {MB_RETRYCANCEL, {VK_RETURN}, IDRETRY},
      {0x6, {VK_RETURN}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    driver_.Post([&] {
      const HWND box = GetActiveWindow();
      EXPECT_FALSE(IsWindowEnabled(owner_));
      const HWND text = GetDlgItem(box, 0xFFFF);
      // Without SS_NOPREFIX the static would take the & in "A & B" for an underline mark and not
      // show it.
      EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & SS_NOPREFIX);
      char16_t buffer[32];
      GetWindowTextW(text, buffer, 32);
      EXPECT_EQ(std::u16string(buffer), u"A & B");
      Type(c.keys);
    });
    EXPECT_EQ(MessageBoxW(owner_, u"A & B", u"Map", c.type), c.result);
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
}

TEST_F(DialogTest, MessageBoxShowsTheSignOfItsIconFlag) {
  struct Case {
    UINT type;
    POINT at;  // a point of the sign, from its top left corner
    std::optional<uint32_t> colour;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONHAND, {5, 16}, 0xCE2626},
      {MB_YESNO | MB_ICONQUESTION, {5, 16}, 0x1E62C8},
      {MB_OK | MB_ICONEXCLAMATION, {8, 26}, 0xF6BE1E},
      {MB_OKCANCEL | MB_ICONASTERISK, {5, 16}, 0x1E62C8},
      {MB_OK, {5, 16}, std::nullopt},
  };
  constexpr int kMargin = 12;  // where the box puts its sign
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    driver_.Post([&] {
      const HWND box = GetActiveWindow();
      // The box may not have painted yet when the step runs, and the pixel below is read straight
      // from its surface.
      UpdateWindow(box);
      POINT at{kMargin + c.at.x, kMargin + c.at.y};
      ClientToScreen(box, &at);
      RECT frame{};
      GetWindowRect(box, &frame);
      // The surface is addressed from the window's outer corner, frame included, so the client
      // point is first turned into a screen point and then measured from the window rectangle.
      const uint32_t pixel = user_test::SurfacePixel(box, at.x - frame.left, at.y - frame.top);
      if (c.colour) {
        EXPECT_EQ(pixel, *c.colour);
      } else {
        for (uint32_t sign : {0xCE2626u, 0x1E62C8u, 0xF6BE1Eu}) EXPECT_NE(pixel, sign);
      }
      // The text stands beside the sign.
      RECT text{};
      GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
      POINT origin{0, 0};
      ClientToScreen(box, &origin);
      // With a sign the text starts at 12 + 32 + 12 = 56, without one at the bare margin of 12.
      EXPECT_EQ(text.left - origin.x, c.colour ? kMargin + 32 + kMargin : kMargin);
      Type({VK_RETURN});
    });
    MessageBoxW(owner_, u"Sign", u"Map", c.type);
  }
  EXPECT_EQ(LoadIconW(0, IDI_HAND), LoadIconW(0, IDI_ERROR));
  EXPECT_EQ(LoadIconW(0, MAKEINTRESOURCEW(32517)), 0u);
}

TEST_F(DialogTest, ANestedBoxKeepsTheOuterOneModal) {
  int inner = 0;
  driver_.Post([&] {
    const HWND outer_box = GetActiveWindow();
    // Posted before the inner box opens, because MessageBoxW blocks this step; the inner loop then
    // takes it. Enter presses the second button, Cancel.
    driver_.Post([] { Type({VK_RETURN}); });
    inner = MessageBoxW(owner_, u"inner", u"Map", MB_OKCANCEL | MB_DEFBUTTON2);
    // The inner box found the owner already disabled by the outer one, so closing it must not
    // enable the owner.
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), outer_box);
    Type({VK_ESCAPE});
  });
  EXPECT_EQ(MessageBoxW(owner_, u"outer", u"Map", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(inner, IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
