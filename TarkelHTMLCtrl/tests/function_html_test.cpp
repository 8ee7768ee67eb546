// The pane's own rules with a stand-in for the web view, headless: what the
// page's listener object hears, where the pane navigates, which keys it
// leaves to the normal dispatch, and its window inside a dialog.
#include "function_html.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <kernel/codepage.h>
#include <user/dialog.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/window.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>

#include <string>
#include <vector>

namespace {

using automation::Bstr;
using tarkel_html::TarkelFunctionHTML;
using ::testing::ElementsAre;

// The page's listener object: it has the members it is made with and
// records each call as "Name(type:value, ...)".
class PageListener : public com::Object<IDispatch> {
 public:
  explicit PageListener(std::vector<std::u16string> members) : members_(std::move(members)) {}
  std::vector<std::string> calls;

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
    for (size_t i = 0; i < members_.size(); ++i) {
      if (members_[i] == names[0]) {
        *id = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    std::string call = kernel::Utf16ToUtf8Lossy(members_[id - 1]) + "(";
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& v = params->rgvarg[i];
      if (i + 1 != params->cArgs) call += ", ";
      switch (v.vt) {
        case VT_I4: call += "I4:" + std::to_string(v.lVal); break;
        case VT_BOOL: call += "BOOL:" + std::to_string(v.boolVal); break;
        case VT_BSTR: call += "BSTR:" + kernel::Utf16ToUtf8Lossy(automation::BstrView(v.bstrVal)); break;
        case VT_DISPATCH: call += v.pdispVal ? "DISPATCH:object" : "DISPATCH:null"; break;
        default: call += "vt" + std::to_string(v.vt);
      }
    }
    calls.push_back(call + ")" + (flags == DISPATCH_METHOD && !result ? "" : " not as a method"));
    return S_OK;
  }

 private:
  std::vector<std::u16string> members_;
};

// The web view's stand-in: records where the pane navigates.
class RecordingView : public tarkel_html::PaneView {
 public:
  RecordingView(HWND parent, std::vector<std::u16string>* urls) : urls_(urls) {
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 0, 0, nullptr);
  }
  ~RecordingView() override { DestroyWindow(window_); }
  HRESULT Navigate(const std::u16string& url) override {
    urls_->push_back(url);
    return url.starts_with(u"file:") || url.starts_with(u"res:") ? S_OK : E_ACCESSDENIED;
  }
  HRESULT TranslateAccelerator(const MSG*) override {
    ++translated;
    return S_FALSE;
  }
  void SetTrustedFolder(const std::filesystem::path&) override {}
  void Place() override {}
  HWND window() const override { return window_; }

  static inline int translated = 0;

 private:
  std::vector<std::u16string>* urls_;
  HWND window_ = 0;
};

class FunctionHTMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarkel_html::SetPaneViewFactoryForTesting(
        [this](HWND parent, const RECT&, browser::BrowserOptions options) -> std::unique_ptr<tarkel_html::PaneView> {
          if (refuse_view_) return nullptr;
          options_ = std::move(options);
          return std::make_unique<RecordingView>(parent, &urls_);
        });
    RecordingView::translated = 0;
    host_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 330, 0, 0, 0, nullptr);
  }
  void TearDown() override {
    DestroyWindow(host_);
    tarkel_html::SetPaneViewFactoryForTesting(nullptr);
  }

  // A pane in the host window as its item 202.
  com::ComPtr<TarkelFunctionHTML> MakePane() {
    com::ComPtr<TarkelFunctionHTML> pane = com::Make<TarkelFunctionHTML>();
    RECT rect{0, 0, 400, 330};
    LONG window = 0;
    EXPECT_EQ(pane->CreateControlWindow(static_cast<LONG>(host_), 202, &rect, &window), S_OK);
    return pane;
  }

  HWND host_ = 0;
  bool refuse_view_ = false;
  std::vector<std::u16string> urls_;
  browser::BrowserOptions options_;
};

TEST_F(FunctionHTMLTest, BroadcastsReachThePageListenerWithTheirTypedArguments) {
  com::ComPtr<TarkelFunctionHTML> pane = MakePane();
  const std::vector<std::u16string> all = {
      u"ChangedPosition",   u"ChangedRealScale", u"ChangedDisp",      u"OnRequestRivurudev", u"OnCompletedRivurudev",
      u"OnShowPrintDialog", u"OnShowSpot",       u"OnAddSpot",        u"OnRemoveSpot",       u"OnActionSpot",
      u"OnAddHistory",      u"OnBackHistory",    u"OnForwardHistory", u"OnUpdateHistory",    u"OnAddFavorite",
      u"OnRenameFavorite",  u"OnRemoveFavorite", u"OnUpdateFavorite", u"OnMoveMap",          u"OnProcessRunning"};
  com::ComPtr<PageListener> listener = com::Make<PageListener>(all);
  com::ComPtr<IDispatch> external;
  ASSERT_EQ(options_.external->QueryInterface(IID_IDispatch, external.ReleaseAndGetVoidAddress()), S_OK);
  com::ComPtr<ITarkelFunctionHTMLUI> ui = com::QueryTo<ITarkelFunctionHTMLUI>(options_.external.Get());
  ASSERT_TRUE(ui);
  ASSERT_EQ(ui->put_ApplicationListenerPtr(listener.Get()), S_OK);

  Bstr title(u"東京駅"), other(u"新宿");
  com::ComPtr<IDispatch> spots = listener;
  EXPECT_EQ(pane->ChangedPosition(128761088, 32836352), S_OK);
  pane->ChangedRealScale(25000);
  pane->ChangedDisp();
  pane->OnRequestRivurudev(VARIANT_TRUE);
  pane->OnCompletedRivurudev(1);  // a stray TRUE reaches the page as a proper boolean
  pane->OnShowPrintDialog(VARIANT_FALSE);
  pane->OnShowSpot(spots.Get(), VARIANT_TRUE);
  pane->OnAddSpot(spots.Get());
  pane->OnRemoveSpot(nullptr);
  pane->OnActionSpot(spots.Get(), 3);
  pane->OnAddHistory(1, 2, 3, title.Get());
  pane->OnBackHistory();
  pane->OnForwardHistory();
  pane->OnUpdateHistory();
  pane->OnAddFavorite(-4, 5, 6, title.Get());
  pane->OnRenameFavorite(title.Get(), other.Get());
  pane->OnRemoveFavorite(other.Get());
  pane->OnUpdateFavorite();
  EXPECT_EQ(pane->OnNavigate(title.Get()), S_OK);  // the page has no OnNavigate: skipped
  pane->OnMoveMap(90, 30, 1);
  pane->OnProcessRunning(1);
  EXPECT_THAT(
      listener->calls,
      ElementsAre("ChangedPosition(I4:128761088, I4:32836352)", "ChangedRealScale(I4:25000)", "ChangedDisp()",
                  "OnRequestRivurudev(BOOL:-1)", "OnCompletedRivurudev(BOOL:-1)", "OnShowPrintDialog(BOOL:0)",
                  "OnShowSpot(DISPATCH:object, BOOL:-1)", "OnAddSpot(DISPATCH:object)", "OnRemoveSpot(DISPATCH:null)",
                  "OnActionSpot(DISPATCH:object, I4:3)", "OnAddHistory(I4:1, I4:2, I4:3, BSTR:東京駅)",
                  "OnBackHistory()", "OnForwardHistory()", "OnUpdateHistory()",
                  "OnAddFavorite(I4:-4, I4:5, I4:6, BSTR:東京駅)", "OnRenameFavorite(BSTR:東京駅, BSTR:新宿)",
                  "OnRemoveFavorite(BSTR:新宿)", "OnUpdateFavorite()", "OnMoveMap()", "OnProcessRunning()"));

  // A new document takes the listener away; broadcasts then reach nobody.
  options_.new_document();
  EXPECT_FALSE(pane->listener());
  listener->calls.clear();
  EXPECT_EQ(pane->ChangedDisp(), S_OK);
  EXPECT_TRUE(listener->calls.empty());
}

TEST_F(FunctionHTMLTest, ShowFunctionWindowTellsThePageThenNavigates) {
  com::ComPtr<TarkelFunctionHTML> pane = MakePane();
  const std::u16string blank = tarkel_html::BlankPageUrl();
  ASSERT_TRUE(blank.starts_with(u"res:///")) << kernel::Utf16ToUtf8Lossy(blank);
  ASSERT_TRUE(blank.ends_with(u"/209"));
  EXPECT_THAT(urls_, ElementsAre(blank));  // the blank page comes first
  // The blank page's document, from the pane's own address only.
  const std::string path = kernel::Utf16ToUtf8Lossy(blank.substr(6));
  EXPECT_EQ(options_.resource(path), std::string(tarkel_html::kBlankPage));
  EXPECT_FALSE(options_.resource(path + "0"));
  EXPECT_FALSE(options_.resource("/209"));

  com::ComPtr<PageListener> listener = com::Make<PageListener>(std::vector<std::u16string>{u"OnShowFunctionWindow"});
  com::QueryTo<ITarkelFunctionHTMLUI>(options_.external.Get())->put_ApplicationListenerPtr(listener.Get());
  const struct {
    const char16_t* id;
    VARIANT_BOOL open;
    HRESULT result;
    const char* heard;
  } cases[] = {
      {u"file:///opt/zn/Plugins/Favorites/favorites_top.html", VARIANT_TRUE, S_OK,
       "OnShowFunctionWindow(BSTR:file:///opt/zn/Plugins/Favorites/favorites_top.html, BOOL:-1)"},
      {u"file:///opt/zn/Plugins/Display/display_top.html", 1, S_OK,  // not VARIANT_TRUE: the blank page
       "OnShowFunctionWindow(BSTR:file:///opt/zn/Plugins/Display/display_top.html, BOOL:-1)"},
      {u"", VARIANT_FALSE, S_OK, "OnShowFunctionWindow(BSTR:, BOOL:0)"},
      {u"https://example.invalid/", VARIANT_TRUE, E_ACCESSDENIED,
       "OnShowFunctionWindow(BSTR:https://example.invalid/, BOOL:-1)"},
  };
  for (const auto& c : cases) {
    urls_.clear();
    listener->calls.clear();
    Bstr id(c.id);
    EXPECT_EQ(pane->OnShowFunctionWindow(id.Get(), c.open), c.result) << kernel::Utf16ToUtf8Lossy(c.id);
    EXPECT_THAT(listener->calls, ElementsAre(c.heard));
    EXPECT_THAT(urls_, ElementsAre(c.open == VARIANT_TRUE ? std::u16string(c.id) : blank));
  }
}

TEST_F(FunctionHTMLTest, FrameBecomesTheCommandObjectAndNamesTheTrustedFolder) {
  com::ComPtr<TarkelFunctionHTML> pane = MakePane();
  com::ComPtr<ITarkelFunctionHTMLUI> ui = com::QueryTo<ITarkelFunctionHTMLUI>(options_.external.Get());
  com::ComPtr<IDispatch> command;
  EXPECT_EQ(ui->get_ApplicationCmdPtr(command.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_FALSE(command);
  EXPECT_EQ(ui->get_ApplicationCmdPtr(nullptr), E_POINTER);
  EXPECT_EQ(ui->DebugMethod01(), S_OK);

  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  EXPECT_EQ(pane->put_ParentUnknown(frame->site()), S_OK);
  EXPECT_EQ(ui->get_ApplicationCmdPtr(command.ReleaseAndGetAddressOf()), S_OK);
  // The frame's command interface, which pages call by name.
  EXPECT_EQ(command.Get(), static_cast<IDispatch*>(static_cast<IApplicationCommand*>(frame.Get())));
  EXPECT_EQ(pane->put_ParentUnknown(nullptr), S_OK);
  EXPECT_EQ(ui->get_ApplicationCmdPtr(command.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_FALSE(command);
}

TEST_F(FunctionHTMLTest, EditingKeysGoToTheNormalDispatch) {
  com::ComPtr<TarkelFunctionHTML> pane = MakePane();
  const struct {
    UINT message;
    WPARAM key;
    int view_asked;
  } cases[] = {
      {WM_KEYDOWN, VK_BACK, 0},   {WM_KEYDOWN, VK_TAB, 0},   {WM_KEYDOWN, VK_LEFT, 0},
      {WM_KEYDOWN, VK_UP, 0},     {WM_KEYDOWN, VK_RIGHT, 0}, {WM_KEYDOWN, VK_DOWN, 0},
      {WM_KEYDOWN, VK_RETURN, 1}, {WM_KEYUP, VK_BACK, 1},    {WM_CHAR, 'a', 1},
  };
  for (const auto& c : cases) {
    RecordingView::translated = 0;
    MSG message{};
    message.message = c.message;
    message.wParam = c.key;
    EXPECT_EQ(pane->TranslateAccelerator(&message), S_FALSE);
    EXPECT_EQ(RecordingView::translated, c.view_asked) << c.message << " " << c.key;
  }
}

TEST_F(FunctionHTMLTest, WindowIsTheDialogItemAndFailsWithoutAView) {
  com::ComPtr<TarkelFunctionHTML> pane = MakePane();
  const HWND item = GetDlgItem(host_, 202);
  ASSERT_TRUE(item);
  LONG window = 0;
  EXPECT_EQ(pane->GetWindow(&window), S_OK);
  EXPECT_EQ(static_cast<HWND>(window), item);
  EXPECT_EQ(GetDlgItemObject(host_, 202), static_cast<void*>(static_cast<IUnknown*>(pane->GetUnknown())));
  RECT again{0, 0, 1, 1};
  EXPECT_EQ(pane->CreateControlWindow(static_cast<LONG>(host_), 203, &again, &window), E_UNEXPECTED);

  refuse_view_ = true;
  com::ComPtr<TarkelFunctionHTML> viewless = com::Make<TarkelFunctionHTML>();
  EXPECT_EQ(viewless->CreateControlWindow(static_cast<LONG>(host_), 204, &again, &window), E_FAIL);
  EXPECT_FALSE(GetDlgItem(host_, 204));
}

}  // namespace
