// Classes, creation, destruction, procedures and the tree.
#include <gtest/gtest.h>
#include <kernel/error.h>
#include <kernel/thread.h>

#include "support.h"

#include <thread>

namespace {

using user_test::RecordingClass;

TEST(WindowTest, CreationSendsItsMessagesInOrderBeforeReturning) {
  RecordingClass recording;
  int param = 0;
  void* seen_param = nullptr;
  recording.On(WM_CREATE, [&](HWND, WPARAM, LPARAM lparam) {
    seen_param = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
    return 0;
  });
  HWND window =
      CreateWindowExW(0, recording.name(), u"title", WS_POPUP | WS_VISIBLE, 10, 20, 300, 200, 0, 0, 0, &param);
  ASSERT_NE(window, 0u);
  // The list must match exactly, so an extra, missing or swapped message fails too. The window is
  // created with WS_VISIBLE, so showing it adds WM_SHOWWINDOW and the two position messages before
  // the call returns.
  EXPECT_EQ(recording.MessagesOf(window),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                               WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  EXPECT_EQ(seen_param, &param);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE, static_cast<LONG>(WS_VISIBLE));
  char16_t text[16];
  EXPECT_EQ(GetWindowTextW(window, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"title");
  EXPECT_EQ(GetWindowTextW(window, text, 3), 2);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(text), u"ti");
  DestroyWindow(window);
}

TEST(WindowTest, CreationFailsWhenTheProcedureRefuses) {
  // Each row gives the message that is refused, the answer that refuses it, and what the window
  // may receive in total. Refusing WM_NCCREATE skips WM_DESTROY; refusing WM_CREATE with -1 runs
  // the full teardown, WM_DESTROY and then WM_NCDESTROY.
  struct Case {
    UINT refusing;
    LRESULT answer;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    RecordingClass recording;
    // A failed creation returns 0, so the handle is taken inside the handler; it is the key to the
    // messages afterwards and to the check that the window is gone.
    HWND seen = 0;
    recording.On(c.refusing, [&](HWND window, WPARAM, LPARAM) {
      seen = window;
      return c.answer;
    });
    EXPECT_EQ(recording.Create(), 0u);
    EXPECT_EQ(recording.MessagesOf(seen), c.expected);
    EXPECT_FALSE(IsWindow(seen));
  }
}

TEST(WindowTest, CreationErrors) {
  RecordingClass recording;
  // A handle that was once valid: unlike the 0 in the second row it names a parent, which must be
  // refused for a child and for an owned popup.
  HWND dead = recording.Create();
  DestroyWindow(dead);
  struct Case {
    const char16_t* class_name;
    DWORD style;
    HWND parent;
    DWORD error;
  };
  const Case cases[] = {
      {u"NoSuchClass", WS_POPUP, 0, ERROR_CANNOT_FIND_WND_CLASS},
      {recording.name(), WS_CHILD, 0, ERROR_TLW_WITH_WSCHILD},
      {recording.name(), WS_CHILD, dead, ERROR_INVALID_WINDOW_HANDLE},
      {recording.name(), WS_POPUP, dead, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, c.class_name, u"", c.style, 0, 0, 10, 10, c.parent, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(WindowTest, DestroyingSendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
  RecordingClass recording;
  // The tree: top has the children first and second, first has grandchild, and owned is a popup
  // that top owns rather than contains.
  HWND top = recording.Create();
  HWND owned = recording.Create(WS_POPUP, top);
  HWND first = recording.Create(WS_CHILD, top, 1);
  HWND grandchild = recording.Create(WS_CHILD, first, 2);
  HWND second = recording.Create(WS_CHILD, top, 3);
  recording.ClearLog();
  ASSERT_TRUE(DestroyWindow(top));
  // The owned popup goes completely before top gets its first message. Then WM_DESTROY walks top,
  // first, grandchild, second, and WM_NCDESTROY runs through the same list backwards, so a parent
  // still exists while its children finish.
  std::vector<user_test::Received> expected;
  for (HWND w : {owned}) expected.push_back({w, WM_DESTROY, 0});
  expected.push_back({owned, WM_NCDESTROY, 0});
  for (HWND w : {top, first, grandchild, second}) expected.push_back({w, WM_DESTROY, 0});
  for (HWND w : {second, grandchild, first, top}) expected.push_back({w, WM_NCDESTROY, 0});
  EXPECT_EQ(recording.Log(), expected);
  for (HWND w : {top, owned, first, grandchild, second}) EXPECT_FALSE(IsWindow(w));

  // A dead handle stays dead after its slot is used again.
  HWND again = recording.Create();
  EXPECT_NE(again, top);
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 0);
  DestroyWindow(again);
}

TEST(WindowTest, OnlyTheOwningThreadDestroysAWindow) {
  RecordingClass recording;
  HWND window = recording.Create();
  BOOL destroyed = TRUE;
  DWORD error = 0;
  // The last error belongs to the thread, so it is read on the thread whose call failed. The join
  // then makes both results visible to the main thread.
  std::thread other([&] {
    destroyed = DestroyWindow(window);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DestroyWindow(window));
}

TEST(WindowTest, ClassesAreFoundByNameWithoutCaseAndByAtom) {
  RecordingClass recording(u"CaseClass");
  ASSERT_NE(recording.atom(), 0);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  info.lpfnWndProc = DefWindowProcW;
  info.lpszClassName = u"CASECLASS";
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&info), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // MAKEINTATOM passes the atom in place of the name pointer. The window also keeps the class in
  // use for the next check.
  HWND by_atom = CreateWindowExW(0, MAKEINTATOM(recording.atom()), u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  EXPECT_NE(by_atom, 0u);
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"caseclass", 0));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(by_atom);
}

// A superclass procedure: answers WM_USER itself, passes the rest on to the
// base class's procedure.
WNDPROC base_procedure = nullptr;
LRESULT SuperProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return 42;
  // base_procedure has to be set before the first window of the superclass is created, as creation
  // already sends messages through here.
  return CallWindowProcW(base_procedure, window, message, wparam, lparam);
}

TEST(WindowTest, SuperclassAndSubclassPassMessagesOn) {
  RecordingClass recording(u"BaseClass");
  WNDCLASSEXW info{};
  ASSERT_TRUE(GetClassInfoExW(0, u"baseclass", &info));
  // Saved before the next line overwrites it. The rest of the copied description, such as the
  // extra window bytes, passes to the superclass as it is.
  base_procedure = info.lpfnWndProc;
  info.lpfnWndProc = SuperProcedure;
  info.lpszClassName = u"SuperClass";
  ASSERT_NE(RegisterClassExW(&info), 0);
  recording.AlsoRecord(u"SuperClass");
  HWND window = CreateWindowExW(0, u"SuperClass", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  EXPECT_EQ(recording.MessagesOf(window, {WM_CREATE}), std::vector<UINT>{WM_CREATE});  // passed on
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  EXPECT_TRUE(recording.MessagesOf(window, {WM_USER}).empty());

  // Subclassing the window: the new procedure sees the message first.
  static WNDPROC replaced = nullptr;
  // Static, because the lambda becomes a plain function pointer through the unary + and so cannot
  // capture locals.
  static std::vector<UINT> seen;
  replaced = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                          seen.push_back(m);
                          // Only WM_USER + 1 ends here, with 7. WM_USER goes on to the replaced
                          // SuperProcedure, which answers 42, so the second send tests both links.
                          return m == WM_USER + 1 ? LRESULT{7} : CallWindowProcW(replaced, w, m, wp, lp);
                        })));
  EXPECT_EQ(replaced, SuperProcedure);
  EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 7);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  // Checked before DestroyWindow, whose messages would pass through the new procedure and join the
  // list.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER}));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"SuperClass", 0));
}

TEST(WindowTest, WindowValuesAndTheirIndexes) {
  RecordingClass recording;  // 16 window bytes
  HWND window = recording.Create();
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 0x1234567890), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0x1234567890);
  // Offset 8 is the last place for an 8-byte value in 16 bytes. A set returns the previous value,
  // so the 32-bit write at 12 gives back 0xFFFFFFFF, which is -1.
  EXPECT_EQ(SetWindowLongPtrW(window, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, 8), -5);
  EXPECT_EQ(SetWindowLongW(window, 12, 9), -1);  // the upper half of -5
  struct Case {
    int index;
    bool wide;
  };
  // Each index fails by itself: 9 + 8 and 13 + 4 both reach 17, one byte past the 16, and -100
  // names no window value. A stored 0 also reads as 0, so the last error tells the failure apart.
  for (Case c : {Case{9, true}, Case{13, false}, Case{-100, true}}) {
    SetLastError(0);
    EXPECT_EQ(c.wide ? GetWindowLongPtrW(window, c.index) : GetWindowLongW(window, c.index), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << c.index;
  }
  DestroyWindow(window);
}

TEST(WindowTest, TheDefaultProcedureKeepsTheIconsBySize) {
  RecordingClass recording;
  HWND window = recording.Create();
  // WM_SETICON answers with the icon it replaces, or 0 when there was none; the icons are plain
  // numbers here.
  const auto set = [&](WPARAM size, HICON icon) {
    return static_cast<HICON>(SendMessageW(window, WM_SETICON, size, icon));
  };
  const auto get = [&](WPARAM size) { return static_cast<HICON>(SendMessageW(window, WM_GETICON, size, 0)); };
  EXPECT_EQ(set(ICON_BIG, 101), 0u);
  EXPECT_EQ(set(ICON_SMALL, 102), 0u);
  EXPECT_EQ(set(ICON_BIG, 103), 101u);  // the previous big icon
  EXPECT_EQ(get(ICON_BIG), 103u);
  EXPECT_EQ(get(ICON_SMALL), 102u);
  // Any other size keeps nothing.
  EXPECT_EQ(set(7, 104), 0u);
  EXPECT_EQ(get(7), 0u);
  DestroyWindow(window);
}

TEST(WindowTest, TreeRelations) {
  RecordingClass recording;
  HWND top = recording.Create(WS_OVERLAPPED);
  HWND first = recording.Create(WS_CHILD, top, 11);
  HWND second = recording.Create(WS_CHILD, top, 12);
  HWND inner = recording.Create(WS_CHILD, second, 13);
  HWND owned = recording.Create(WS_POPUP, inner);  // owned by inner's top-level window
  EXPECT_EQ(GetParent(inner), second);
  // GetParent gives the owner for a popup, while IsChild follows parent links only, so owned
  // counts as no child of top even though top is its owner.
  EXPECT_EQ(GetParent(owned), top);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(inner, GA_PARENT), second);
  EXPECT_EQ(GetAncestor(owned, GA_ROOTOWNER), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), first);  // the first child created is at the top
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), 0u);
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsChild(top, owned));
  EXPECT_EQ(GetDlgItem(top, 12), second);
  EXPECT_EQ(GetDlgCtrlID(inner), 13);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(owned));
}

// Top-level windows of the thread only, hidden and disabled ones too; the
// callback may stop the walk.
TEST(WindowTest, EnumThreadWindowsVisitsTheThreadsTopLevelWindows) {
  RecordingClass recording;
  HWND shown = recording.Create(WS_OVERLAPPED | WS_VISIBLE);
  HWND hidden = recording.Create(WS_POPUP);
  // Owned by shown, yet still top-level for the walk; the cleanup of shown and hidden below
  // destroys it as well.
  HWND disabled = recording.Create(WS_POPUP | WS_DISABLED, shown);
  recording.Create(WS_CHILD, shown, 5);
  HWND foreign = 0;
  std::thread([&] { foreign = recording.Create(); }).join();  // gone with its thread
  struct Walk {
    std::vector<HWND> seen;
    size_t stop_after = 100;
  };
  // WNDENUMPROC takes a plain function, so the lambda captures nothing and gets its Walk through
  // the LPARAM. It returns FALSE once stop_after windows are seen: the default 100 lets the walk
  // finish, 1 ends it at the first window.
  const WNDENUMPROC record = [](HWND window, LPARAM param) -> BOOL {
    auto* walk = reinterpret_cast<Walk*>(param);
    walk->seen.push_back(window);
    return walk->seen.size() < walk->stop_after;
  };
  Walk all;
  EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), record, reinterpret_cast<LPARAM>(&all)));
  std::sort(all.seen.begin(), all.seen.end());
  std::vector<HWND> expected{shown, hidden, disabled};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all.seen, expected);
  Walk first;
  first.stop_after = 1;
  // FALSE comes back both for a walk the callback stopped and, further down, for a thread with no
  // windows, so the windows seen tell the two apart.
  EXPECT_FALSE(EnumThreadWindows(GetCurrentThreadId(), record, reinterpret_cast<LPARAM>(&first)));
  EXPECT_EQ(first.seen.size(), 1u);
  for (HWND window : {shown, hidden}) DestroyWindow(window);
  Walk none;
  EXPECT_FALSE(EnumThreadWindows(GetCurrentThreadId(), record, reinterpret_cast<LPARAM>(&none)));
  EXPECT_TRUE(none.seen.empty());
}

}  // namespace

namespace {

TEST(WindowTest, WindowsGoWhenTheirThreadEndsWithoutMessages) {
  RecordingClass recording;
  HWND main_window = recording.Create();
  HWND top = 0, child = 0, foreign_child = 0;
  // The thread returns without destroying anything, with a timer still set on top, so the cleanup
  // is left to the end of the thread. foreign_child has its parent on the main thread, to cover a
  // link between threads.
  std::thread other([&] {
    top = recording.Create();
    child = CreateWindowExW(0, recording.name(), u"", WS_CHILD, 0, 0, 5, 5, top, 0, 0, nullptr);
    foreign_child = CreateWindowExW(0, recording.name(), u"", WS_CHILD, 0, 0, 5, 5, main_window, 0, 0, nullptr);
    SetTimer(top, 1, 10, nullptr);
  });
  other.join();
  for (HWND gone : {top, child, foreign_child}) {
    EXPECT_FALSE(IsWindow(gone)) << gone;
    const std::vector<UINT> messages = recording.MessagesOf(gone);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_DESTROY), 0) << "no thread is left to run it";
  }
  EXPECT_TRUE(IsWindow(main_window));
  EXPECT_EQ(GetWindow(main_window, GW_CHILD), 0u) << "the other thread's child left its parent";
  DestroyWindow(main_window);
}

// The client area after a resize is what WM_NCCALCSIZE (wParam TRUE) leaves
// in its first rectangle; at creation (wParam FALSE) the RECT is the answer.
TEST(WindowTest, NcCalcSizeDecidesTheClientArea) {
  struct Case {
    const char* what;
    std::function<LRESULT(WPARAM, LPARAM)> answer;
    RECT client_at_creation;   // of a 100 x 80 window
    RECT client_after_resize;  // to 200 x 120
  };
  // Takes 4 from the left, right and bottom and 20 from the top: 100 x 80 becomes 92 x 56, and 200
  // x 120 becomes 192 x 96.
  auto inset = [](RECT* r) {
    r->left += 4;
    r->top += 20;
    r->right -= 4;
    r->bottom -= 4;
  };
  const Case cases[] = {
      {"default", nullptr, {0, 0, 100, 80}, {0, 0, 200, 120}},
      {"frame",
       [&](WPARAM calc_valid, LPARAM lparam) -> LRESULT {
         // With wParam TRUE the rectangle to change is the first of NCCALCSIZE_PARAMS; with FALSE
         // lParam points at the rectangle itself, so the cast depends on the flag.
         inset(calc_valid ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam));
         return 0;
       },
       {0, 0, 92, 56},
       {0, 0, 192, 96}},
      {"skinned: valid rectangles, the whole window is client",
       [](WPARAM calc_valid, LPARAM lparam) -> LRESULT {
         if (!calc_valid) return 0;
         auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
         EXPECT_EQ(params->rgrc[0].right - params->rgrc[0].left, 200) << "the new window rectangle";
         EXPECT_EQ(params->rgrc[1].right - params->rgrc[1].left, 100) << "the old window rectangle";
         EXPECT_NE(params->lppos, nullptr);
         // WVR_VALIDRECTS gives the second and third rectangles a meaning as areas to copy. The
         // client area must still come from the first, so the test expects 200 x 120 and not the
         // old 100 x 80.
         params->rgrc[2] = params->rgrc[0];
         return WVR_VALIDRECTS;
       },
       {0, 0, 100, 80},
       {0, 0, 200, 120}},
  };
  for (const Case& c : cases) {
    RecordingClass recording;
    // The default row holds an empty function, which would throw if called, so no handler is
    // installed for it.
    if (c.answer) recording.On(WM_NCCALCSIZE, [&](HWND, WPARAM w, LPARAM l) { return c.answer(w, l); });
    HWND window = CreateWindowExW(0, recording.name(), u"", WS_POPUP, 30, 40, 100, 80, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, c.client_at_creation.right) << c.what;
    EXPECT_EQ(client.bottom, c.client_at_creation.bottom) << c.what;
    SetWindowPos(window, 0, 0, 0, 200, 120, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, c.client_after_resize.right) << c.what;
    EXPECT_EQ(client.bottom, c.client_after_resize.bottom) << c.what;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Width 92 picks out the frame row, where the client starts at 30 + 4 = 34; in the others it
    // starts at the window's own edge, 30.
    EXPECT_EQ(origin.x, c.answer && c.client_at_creation.right == 92 ? 34 : 30) << c.what;
    DestroyWindow(window);
  }
}

}  // namespace
