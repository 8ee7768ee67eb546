// The function window over a fake frame and a stand-in pane, headless: what
// reaches the pane, when the window shows, hides and closes, its sizes, and
// the keys it hands the pane.
#include "function_window.h"

#include <automation/bstr.h>
#include <frame_listener/application_listener.h>
#include <kernel/codepage.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>

#include <string>
#include <vector>

namespace {

using automation::Bstr;
using tarkel_function::TarkelFunctionWindow;
using ::testing::ElementsAre;
using zn_fakes::FakeFrame;

// Lossy on purpose of comparison only: the log holds UTF-8, so a title such as 東京 can be matched
// against a plain literal.
std::string Text(BSTR text) { return kernel::Utf16ToUtf8Lossy(automation::BstrView(text)); }

// The HTML pane's stand-in: records what it hears and answers keys S_OK.
class FakePane : public com::Object<automation::DualImpl<ITarkelFunctionHTML>, frame_listener::ApplicationListenerImpl,
                                    IOleInPlaceActiveObject, IHostedControl> {
 public:
  // One entry for each recorded call, in order of arrival. The tests compare the whole list, so a
  // broadcast that comes twice, late or not at all fails them.
  std::vector<std::string> heard;
  // Borrowed without a reference: it is only compared with the frame's site, never called through.
  IUnknown* parent = nullptr;

  // Null is logged under its own text, which lets a test tell the disconnection at destruction
  // from the first connection.
  HRESULT put_ParentUnknown(IUnknown* newVal) override {
    parent = newVal;
    heard.push_back(newVal ? "parent" : "no parent");
    return S_OK;
  }
  HRESULT ChangedPosition(LONG lon, LONG lat) override {
    heard.push_back("ChangedPosition " + std::to_string(lon) + " " + std::to_string(lat));
    return S_OK;
  }
  HRESULT OnAddHistory(LONG lon, LONG lat, LONG scale, BSTR title) override {
    heard.push_back("OnAddHistory " + std::to_string(lon) + " " + std::to_string(lat) + " " + std::to_string(scale) +
                    " " + Text(title));
    return S_OK;
  }
  // The flag is logged as its number, so VARIANT_TRUE shows as -1 and a plain 1 as 1. A window
  // that normalized the flag on the way would be noticed.
  HRESULT OnShowFunctionWindow(BSTR id, VARIANT_BOOL open) override {
    heard.push_back("OnShowFunctionWindow " + Text(id) + " " + std::to_string(open));
    return S_OK;
  }
  HRESULT OnMoveMap(LONG angle, LONG distance, LONG action) override {
    heard.push_back("OnMoveMap " + std::to_string(angle) + " " + std::to_string(distance) + " " +
                    std::to_string(action));
    return S_OK;
  }

  HRESULT GetWindow(LONG*) override { return E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(LONG) override { return E_NOTIMPL; }
  // The key is logged before it is answered, and only K counts as handled. With K and L a test
  // sees both answers come back through the window.
  HRESULT TranslateAccelerator(MSG* message) override {
    heard.push_back("key " + std::to_string(message->wParam));
    return message->wParam == 'K' ? S_OK : S_FALSE;
  }
  HRESULT OnFrameWindowActivate(LONG) override { return S_OK; }
  HRESULT OnDocWindowActivate(LONG) override { return S_OK; }
  HRESULT ResizeBorder(RECT*, IUnknown*, LONG) override { return S_OK; }
  HRESULT EnableModeless(LONG) override { return S_OK; }

  // A plain child window that answers with this object, as the pane does.
  HRESULT CreateControlWindow(LONG parent_window, LONG id, RECT* rect, LONG* window) override {
    // A static initializer runs once in the process. Every test makes a new pane, and registering
    // the same class name a second time would fail.
    static const bool registered = [] {
      WNDCLASSEXW info{};
      info.cbSize = sizeof info;
      info.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The user data is 0 until the end of CreateControlWindow, so the question is answered
        // with null while the window is still being created.
        if (m == WM_GETHOSTEDOBJECT) return GetWindowLongPtrW(w, GWLP_USERDATA);
        return DefWindowProcW(w, m, wp, lp);
      };
      info.lpszClassName = u"FakeFunctionPane";
      return RegisterClassExW(&info) != 0;
    }();
    // The rectangle holds edges while the call takes a width and a height, hence the subtractions.
    const HWND child = CreateWindowExW(0, u"FakeFunctionPane", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect->left,
                                       rect->top, rect->right - rect->left, rect->bottom - rect->top,
                                       static_cast<HWND>(parent_window), static_cast<HMENU>(id), 0, nullptr);
    if (!registered || !child) return E_FAIL;
    // No reference is taken, so the pane must outlive this window; the fixture's pane_ sees to
    // that. The cast to IUnknown comes first because the number is read back as an IUnknown
    // pointer, and another base of the object could have a different address.
    SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IUnknown*>(GetUnknown())));
    *window = static_cast<LONG>(child);
    return S_OK;
  }
};

// Wires the window to the fake frame through its site. Creation is left to each test, so that a
// test can also look at the window before its dialog exists.
class FunctionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The creator captures the fixture, so TearDown has to take it out again before the fixture
    // dies. On success it hands the caller a reference of its own: the temporary pointer takes one
    // and Detach leaves it standing.
    tarkel_function::SetPaneCreatorForTesting([this](IUnknown** pane) {
      // A test that clears pane_ makes the creation of the pane fail.
      if (!pane_) return E_FAIL;
      *pane = com::ComPtr<IUnknown>(pane_->GetUnknown()).Detach();
      return S_OK;
    });
    // It becomes the dialog's owner, so it must exist before Create passes its handle on.
    main_map_ = CreateWindowExW(0, u"STATIC", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
    ASSERT_EQ(window_->SetSite(frame_->site()), S_OK);
  }
  // The dialog goes first, while the window still has its site and can hear the frame's Destroy.
  // The main map goes last, because destroying an owner takes its owned windows with it.
  void TearDown() override {
    frame_->Destroy(Bstr(u"TarkelFunction").Get());
    window_->SetSite(nullptr);
    DestroyWindow(main_map_);
    tarkel_function::SetPaneCreatorForTesting(nullptr);
  }
  void Create() { frame_->Create(Bstr(u"TarkelFunction").Get(), static_cast<UINT>(main_map_)); }
  HWND dialog() const { return window_->window(); }

  com::ComPtr<FakeFrame> frame_ = com::Make<FakeFrame>();
  com::ComPtr<FakePane> pane_ = com::Make<FakePane>();
  com::ComPtr<TarkelFunctionWindow> window_ = com::Make<TarkelFunctionWindow>();
  HWND main_map_ = 0;
};

// A repeated Create must keep the first dialog, and the pane must be connected just once.
TEST_F(FunctionWindowTest, CreatesItsHiddenDialogOnceWithThePaneConnectedToTheFrame) {
  // Broadcasts before the window exists go nowhere.
  EXPECT_EQ(window_->ChangedPosition(1, 2), S_OK);
  Create();
  ASSERT_TRUE(dialog());
  const HWND first = dialog();
  Create();
  EXPECT_EQ(dialog(), first);
  EXPECT_FALSE(IsWindowVisible(dialog()));
  EXPECT_EQ(GetWindow(dialog(), GW_OWNER), main_map_);
  RECT rect{};
  // The size follows from kFirstRect {300, 400, 700, 730}: 700 - 300 = 400 wide and 730 - 400 =
  // 330 high, which is also the smallest size allowed.
  GetWindowRect(dialog(), &rect);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 400);
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 330);
  EXPECT_EQ(pane_->parent, frame_->site());
  EXPECT_TRUE(GetDlgItem(dialog(), tarkel_function::kPaneId));
  EXPECT_TRUE(GetDlgItem(dialog(), tarkel_function::kCloseButtonId));
  char16_t title[40]{};
  GetWindowTextW(dialog(), title, 40);
  EXPECT_EQ(std::u16string(title), u"Velmora ZendraNet");

  frame_->Destroy(Bstr(u"TarkelFunction").Get());
  EXPECT_FALSE(dialog());
  // The exact list also shows that the early ChangedPosition was not kept for later and that the
  // second Create gave the pane no second parent.
  EXPECT_THAT(pane_->heard, ElementsAre("parent", "no parent"));
}

// A pane that can't be made fails the whole creation, rather than leaving a dialog with an empty
// body.
TEST_F(FunctionWindowTest, WithoutItsPaneThereIsNoWindow) {
  pane_ = nullptr;
  Create();
  EXPECT_FALSE(dialog());
}

TEST_F(FunctionWindowTest, BroadcastsReachThePaneUnchangedAndOpenOrCloseTheWindow) {
  Create();
  // Drops the "parent" entry from Create, so that the list below holds broadcasts alone.
  pane_->heard.clear();
  frame_->SetPosition(128761088, 32836352);
  frame_->AddHistory(1, 2, 25000, Bstr(u"東京").Get());
  frame_->MoveMap(90, 30, 1);
  // Each row starts from the state the row before it left. The second passes 1, which is not
  // VARIANT_TRUE (-1), so it must hide the window the first row showed; the third shows it again
  // to give the fourth something to hide.
  const struct {
    const char16_t* id;
    VARIANT_BOOL open;
    bool shown;
  } cases[] = {{u"file:///p/a.html", VARIANT_TRUE, true},
               {u"file:///p/a.html", 1, false},
               {u"file:///p/b.html", VARIANT_TRUE, true},
               {u"", VARIANT_FALSE, false}};
  for (const auto& c : cases) {
    window_->OnShowFunctionWindow(Bstr(c.id).Get(), c.open);
    EXPECT_EQ(IsWindowVisible(dialog()) != FALSE, c.shown) << c.open;
  }
  // The last entry has two spaces because the empty identifier stands between them.
  EXPECT_THAT(pane_->heard,
              ElementsAre("ChangedPosition 128761088 32836352", "OnAddHistory 1 2 25000 東京", "OnMoveMap 90 30 1",
                          "OnShowFunctionWindow file:///p/a.html -1", "OnShowFunctionWindow file:///p/a.html 1",
                          "OnShowFunctionWindow file:///p/b.html -1", "OnShowFunctionWindow  0"));

  // Only its own identifier moves it.
  frame_->Show(Bstr(u"TarkelMainMap").Get());
  // The last row left the window hidden, so reacting to the main map's identifier would show here.
  EXPECT_FALSE(IsWindowVisible(dialog()));
  // Minimizing while hidden leaves it hidden.
  frame_->Minimize();
  EXPECT_FALSE(IsWindowVisible(dialog()));
}

TEST_F(FunctionWindowTest, ClosingHidesAndTellsEveryoneTheWindowClosed) {
  Create();
  window_->OnShowFunctionWindow(Bstr(u"file:///p/a.html").Get(), VARIANT_TRUE);
  ASSERT_TRUE(IsWindowVisible(dialog()));
  // Both logs are emptied after the opening, so what follows is the closing alone.
  frame_->ClearCalls();
  pane_->heard.clear();
  // Enter and Esc do not close it.
  SendMessageW(dialog(), WM_COMMAND, IDCANCEL, 0);
  // A dialog turns Enter into IDOK and Esc into IDCANCEL, so sending the commands directly tests
  // both keys.
  SendMessageW(dialog(), WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindowVisible(dialog()));
  // The close button posts the close.
  SendMessageW(dialog(), WM_COMMAND, tarkel_function::kCloseButtonId, 0);
  // The close is only posted, so nothing has changed until the queue is drained.
  MSG message;
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(IsWindow(dialog()));
  EXPECT_FALSE(IsWindowVisible(dialog()));
  // The close hides the window, then broadcasts. The broadcast comes back to the window itself,
  // which relays it to the pane and asks for a second Hide. That is why the frame sees two while
  // the pane hears one message.
  EXPECT_THAT(frame_->calls(),
              ElementsAre("Hide(\"TarkelFunction\")", "ShowFunctionWindow(\"\", 0)", "Hide(\"TarkelFunction\")"));
  EXPECT_THAT(pane_->heard, ElementsAre("OnShowFunctionWindow  0"));
}

TEST_F(FunctionWindowTest, SizeLimitsFollowTheWorkAreaWhereverItLies) {
  Create();
  // The work area starts at (64, 32) instead of the origin, so size and position can't be mixed
  // up: 1920 - 64 = 1856 wide and 1080 - 32 = 1048 high.
  user::SetScreen(RECT{0, 0, 1920, 1080}, RECT{64, 32, 1920, 1080});
  MINMAXINFO info{};
  SendMessageW(dialog(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 1856);
  EXPECT_EQ(info.ptMaxSize.y, 1048);
  EXPECT_EQ(info.ptMaxPosition.x, 64);
  EXPECT_EQ(info.ptMaxPosition.y, 32);
  EXPECT_EQ(info.ptMaxTrackSize.x, 1856);
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
  EXPECT_EQ(info.ptMinTrackSize.y, 330);
  // A restore goes through the frame, which restores every window.
  frame_->ClearCalls();
  // Windows uses the low four bits of this parameter itself, so the command must be recognized
  // after masking with 0xFFF0. The extra 2 fails a plain comparison with SC_RESTORE.
  SendMessageW(dialog(), WM_SYSCOMMAND, SC_RESTORE | 2, 0);
  EXPECT_THAT(frame_->calls(), ElementsAre("Restore()"));
}

TEST_F(FunctionWindowTest, KeysGoToThePaneAndFocusIsFoundAtAnyDepth) {
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = 'K';
  EXPECT_EQ(window_->TranslateAcceleratorIO(&key), S_FALSE);  // no window yet
  EXPECT_EQ(window_->HasFocusIO(), S_FALSE);
  Create();
  EXPECT_EQ(window_->TranslateAcceleratorIO(&key), S_OK);
  key.wParam = 'L';
  EXPECT_EQ(window_->TranslateAcceleratorIO(&key), S_FALSE);
  // 75 and 76 are the codes of K and L. No key stands before "parent", so the key offered before
  // creation reached nobody.
  EXPECT_THAT(pane_->heard, ElementsAre("parent", "key 75", "key 76"));

  window_->OnShowFunctionWindow(Bstr(u"file:///p/a.html").Get(), VARIANT_TRUE);
  // A child of the pane, two levels below the dialog: comparing the focus with the dialog or the
  // pane alone would miss it.
  const HWND inner = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5,
                                     GetDlgItem(dialog(), tarkel_function::kPaneId), 0, 0, nullptr);
  SetFocus(inner);
  EXPECT_EQ(window_->HasFocusIO(), S_OK);
  // The main map owns the dialog but is not inside it, so focus there must not count.
  SetFocus(main_map_);
  EXPECT_EQ(window_->HasFocusIO(), S_FALSE);
}

}  // namespace
