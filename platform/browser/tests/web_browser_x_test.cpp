// Pages in the real web engine on a private X server: window.external on our
// object, calls back into the page, built-in pages, and the trust rule.
#include <automation/bstr.h>
#include <automation/variant.h>
#include <browser/web_browser.h>
#include <gtest/gtest.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <user/user.h>
#include <zn_testing/temp_root.h>

#include <QCoreApplication>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge_test/test_object.h"
#include "x_session.h"

namespace {

// Wakes the test's message loop whenever a page sets the name, and tells
// `on_name`.
class WatchedObject : public browser_test::TestObject {
 public:
  HRESULT put_Name(BSTR name) override {
    const HRESULT hr = TestObject::put_Name(name);
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    if (on_name) on_name(this->name());
    return hr;
  }
  std::function<void(const std::u16string&)> on_name;
};

// Calls the page's listener with `note`; what it returned, or "" for a
// failure.
std::u16string Notify(browser_test::TestObject* object, const char16_t* note) {
  VARIANT answer;
  VariantInit(&answer);
  BSTR text = SysAllocString(note);
  const HRESULT hr = object->Notify(text, &answer);
  SysFreeString(text);
  std::u16string heard;
  if (SUCCEEDED(hr) && answer.vt == VT_BSTR) heard = automation::BstrView(answer.bstrVal);
  VariantClear(&answer);
  return heard;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::u16string FileUrl(const std::filesystem::path& path) {
  return kernel::Utf8ToUtf16Lossy("file://" + path.string());
}

// A page that reports through window.external.Name what its script saw.
constexpr char kBridgePage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bridge</title></head>
<body style="margin:0;background:#2a6640;color:white;font:20px sans-serif"><p>橋 bridge page</p>
<script>
var out = [];
function check(label, f) {
  try { out.push(label + '=' + f()); } catch (e) { out.push(label + '!' + e.message + '#' + e.number); }
}
check('name', () => external.Name);
check('case', () => external.nAmE);
check('count', () => typeof external.Count + ':' + external.Count);
check('ready', () => typeof external.Ready + ':' + external.READY);
check('ratio', () => external.Ratio);
check('add', () => external.add(2, 3.0));
check('child', () => external.Child.Name);
check('self', () => external.IsSelf(external) + ',' + external.IsSelf(external.Child));
check('items', () => { var s = []; for (var x of external.Items) s.push(typeof x + ':' + x); return s.join('|'); });
check('item', () => external.Items.Item(1));
check('fail', () => external.Fail());
check('unknown', () => typeof external.NoSuchMember);
check('activex', () => typeof new ActiveXObject('No.Such.Object.1'));
// Looked up in any case, called while the page waits in its own call.
external.Listener = { onnote: function (t) { return 'heard ' + t + ' from ' + external.Child.Name; } };
check('notify', () => external.Notify('東京'));
external.Name = out.join(';');
</script></body></html>)";

constexpr char kBridgeResult[] =
    "name=first;case=first;count=number:-7;ready=boolean:true;ratio=0.25;add=5;child=first;self=true,false;"
    "items=string:東京|number:42|boolean:true;item=42;fail!error 0x80070005#-2147024891;unknown=undefined;"
    "activex!error 0x800401f3#-2147221005;notify=heard 東京 from first";

class WebBrowserXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
  }

  void SetUp() override {
    plugins_ = root_.path() / "Plugins dir" / "ページ";
    WriteFile(plugins_ / "bridge.html", kBridgePage);
    frame_ = CreateWindowExW(0, u"STATIC", u"pane", WS_POPUP, 100, 100, 520, 400, 0, 0, 0, nullptr);
    ASSERT_TRUE(frame_);
    ShowWindow(frame_, SW_SHOW);
    UpdateWindow(frame_);
  }
  void TearDown() override {
    browser_.reset();
    DestroyWindow(frame_);
  }

  void Open(browser::BrowserOptions options = {}) {
    options.external = object_.Get();
    options.trusted_folder = plugins_;
    options.open_elsewhere = [this](const std::string& url) {
      opened_.push_back(url);
      PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    };
    browser_ = browser::WebBrowser::Create(frame_, RECT{10, 10, 510, 390}, std::move(options));
    ASSERT_TRUE(browser_);
  }

  // Runs the loop until a page set the object's name to something other
  // than `before`.
  std::u16string AwaitName(const std::u16string& before) {
    x_testing::PumpUntil([&] { return object_->name() != before; });
    return object_->name();
  }

  zn_testing::TempDir root_;
  std::filesystem::path plugins_;
  HWND frame_ = 0;
  com::ComPtr<WatchedObject> object_ = com::Make<WatchedObject>();
  std::unique_ptr<browser::WebBrowser> browser_;
  std::vector<std::string> opened_;
};

TEST_F(WebBrowserXTest, PageReachesOurObjectAndWeCallThePage) {
  Open();
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "bridge.html")), S_OK);
  EXPECT_EQ(kernel::Utf16ToUtf8Lossy(AwaitName(u"first")), kBridgeResult);
  // The engine paints on its own schedule: pictures until the page shows.
  const std::filesystem::path picture = x_testing::ArtifactFolder("browser") / "bridge_page.png";
  while (x_testing::Screenshot(picture).At(500, 400) != 0x2A6640) {
  }

  // The page is idle now: the listener runs as script in the page, and its
  // own call to us is answered meanwhile.
  EXPECT_EQ(Notify(object_.Get(), u"later"), u"heard later from first");
}

// A call into the page while the page runs another call of ours (asked in
// the reply to the page's own request) waits until the page has answered
// that one, and goes in the reply to the answer.
TEST_F(WebBrowserXTest, CallsWhileThePageRunsOneOfOursWaitForItsAnswer) {
  std::u16string heard_back;
  object_->on_name = [&](const std::u16string& name) {
    if (name != u"call back") return;
    // From the event loop in which the bridge waits for the page's answer.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { heard_back = Notify(object_.Get(), u"back"); }, Qt::QueuedConnection);
  };
  WriteFile(plugins_ / "nested.html",
            "<!DOCTYPE html><script>external.Listener = { onnote: function (t) {"
            "  if (t === 'first') external.Name = 'call back';"
            "  return 'heard ' + t; } };"
            "external.Name = 'asked, ' + external.Notify('first');</script>");
  Open();
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "nested.html")), S_OK);
  x_testing::PumpUntil([&] { return object_->name().starts_with(u"asked"); });
  EXPECT_EQ(object_->name(), u"asked, heard first");
  EXPECT_EQ(heard_back, u"heard back");
}

// An object the page makes by programmatic identifier fires its events at
// the page's handlers, in the page, while we wait.
TEST_F(WebBrowserXTest, PagesHandleEventsOfObjectsTheyMake) {
  com::ComPtr<browser_test::TestObject> made = com::Make<browser_test::TestObject>();
  browser::BrowserOptions options;
  options.creator = [&made](const std::u16string& progid, IDispatch** object) -> HRESULT {
    if (progid != u"Bridge.Test.1") return E_FAIL;
    *object = com::ComPtr<IDispatch>(static_cast<IBridgeTestObject*>(made.Get())).Detach();
    return S_OK;
  };
  options.event_interfaces = {&IBridgeTestEvents::dispatch_info()};
  WriteFile(plugins_ / "events.html",
            "<!DOCTYPE html><script>var made = new ActiveXObject('Bridge.Test.1');"
            "function tick(n, t) { external.Name = 'tick ' + n + ' ' + t; }"
            "external.Name = 'attached ' + made.attachEvent('OnTick', tick) + ' ' + made.attachEvent('OnLost', tick);"
            "</script>");
  Open(std::move(options));
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "events.html")), S_OK);
  EXPECT_EQ(AwaitName(u"first"), u"attached true false");
  made->Tick(7, u"東京");
  EXPECT_EQ(object_->name(), u"tick 7 東京");
}

TEST_F(WebBrowserXTest, BuiltInPagesComeFromTheResourceScheme) {
  browser::BrowserOptions options;
  std::vector<std::string> asked;
  options.resource = [&asked](const std::string& path) -> std::optional<std::string> {
    asked.push_back(path);
    if (path != "/lib/module.so/209") return std::nullopt;
    return std::string(
        "<!DOCTYPE html><body style='overflow:hidden'><script>external.Name = 'blank ' + "
        "location.href;</script></body>");
  };
  Open(std::move(options));
  ASSERT_EQ(browser_->Navigate(u"res:///lib/module.so/209"), S_OK);
  EXPECT_EQ(AwaitName(u"first"), u"blank res:///lib/module.so/209");
  EXPECT_EQ(asked, std::vector<std::string>{"/lib/module.so/209"});
}

TEST_F(WebBrowserXTest, OnlyTrustedPagesGetWindowExternal) {
  // A frame from outside the trusted folder inside a trusted page sees no
  // window.external of ours and cannot reach the bridge, not even with a
  // token of its own making; it tells the page what it saw.
  WriteFile(root_.path() / "frame.html",
            "<!DOCTYPE html><script>var bridge = 'open';"
            "try { var x = new XMLHttpRequest(); x.open('GET', 'zn-bridge:/t0?get!o1!sName', false); x.send(); }"
            "catch (e) { bridge = 'refused'; }"
            "parent.postMessage('frame ' + typeof window.external.Name + ' ' + bridge, '*');</script>");
  WriteFile(plugins_ / "framed.html",
            "<!DOCTYPE html><script>addEventListener('message', function (e) { external.Name = e.data; });"
            "</script><iframe src='../../frame.html'></iframe>");
  Open();
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "framed.html")), S_OK);
  EXPECT_EQ(AwaitName(u"first"), u"frame undefined refused");

  // The view shows no page from elsewhere: web addresses go to the desktop's
  // browser, other files nowhere, also when a trusted page asks.
  const std::string web = "https://example.invalid/page.html";
  EXPECT_EQ(browser_->Navigate(kernel::Utf8ToUtf16Lossy(web)), S_FALSE);
  EXPECT_EQ(browser_->Navigate(FileUrl(root_.path() / "frame.html")), E_ACCESSDENIED);
  EXPECT_EQ(browser_->Navigate(FileUrl(plugins_ / ".." / ".." / "frame.html")), E_ACCESSDENIED);
  EXPECT_EQ(browser_->Navigate(u"about:blank"), E_ACCESSDENIED);
  WriteFile(plugins_ / "leave.html",
            "<!DOCTYPE html><script>external.Name = 'leaving'; location = '" + web + "';</script>");
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "leave.html")), S_OK);
  AwaitName(u"frame undefined refused");
  x_testing::PumpUntil([&] { return opened_.size() == 2; });
  EXPECT_EQ(opened_, (std::vector<std::string>{web, web}));
}

TEST_F(WebBrowserXTest, KeysPassTheKeyFilterFirst) {
  browser::BrowserOptions options;
  std::vector<WPARAM> offered;
  options.key_filter = [&offered](const MSG& message) {
    if (message.message == WM_KEYDOWN) offered.push_back(message.wParam);
    return message.wParam == 'A';  // taken before the page sees it
  };
  WriteFile(plugins_ / "keys.html",
            "<!DOCTYPE html><body style='margin:0;height:100vh'><script>var keys = '';"
            "addEventListener('keydown', function (e) { keys += e.key; if (e.key === 'Enter') external.Name = keys; });"
            "addEventListener('mousedown', function () { external.Name = 'clicked'; });"
            "external.Name = 'ready';</script></body>");
  Open(std::move(options));
  ASSERT_EQ(browser_->Navigate(FileUrl(plugins_ / "keys.html")), S_OK);
  ASSERT_EQ(AwaitName(u"first"), u"ready");
  x_testing::RunPumping("xdotool mousemove 360 300 click 1");
  EXPECT_EQ(AwaitName(u"ready"), u"clicked");
  x_testing::RunPumping("xdotool type ab");
  x_testing::RunPumping("xdotool key Return");
  EXPECT_EQ(AwaitName(u"clicked"), u"bEnter");
  EXPECT_EQ(offered, (std::vector<WPARAM>{'A', 'B', VK_RETURN}));
}

}  // namespace
