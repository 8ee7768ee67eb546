// The pane in the real web engine on a private X server: an installed page
// calls the frame through window.external and hears the broadcasts, loses
// its listener when the next page comes, cannot read the stored password
// nor the map window's, and a page from elsewhere sees no window.external.
#include "function_html.h"

#include <automation/bstr.h>
#include <interfaces/map_window.h>
#include <interfaces/profiles.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using automation::Bstr;
using ::testing::Contains;
using ::testing::ElementsAre;

// The frame; what a page reports through Navigate wakes the test's loop.
class WatchedFrame : public zn_fakes::FakeFrame {
 public:
  HRESULT Navigate(BSTR command) override {
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    return FakeFrame::Navigate(command);
  }
  // The texts pages reported, in order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const std::string& call : calls())
      if (call.starts_with("Navigate(\"")) out.push_back(call.substr(10, call.size() - 12));
    return out;
  }
};

class KeyProfile : public com::Object<automation::DualImpl<IZORKeyProfile>> {
 public:
  HRESULT get_Key(BSTR* pVal) override { return automation::CopyTextOut(u"K-1", pVal); }
  HRESULT put_Key(BSTR) override { return S_OK; }
  HRESULT get_Password(BSTR* pVal) override { return automation::CopyTextOut(u"secret", pVal); }
  HRESULT put_Password(BSTR) override { return S_OK; }
  HRESULT get_FilePath(BSTR* pVal) override { return automation::CopyTextOut(u"", pVal); }
  HRESULT put_FilePath(BSTR) override { return S_OK; }
};

// The main map, whose requests carry the map service's password.
class MainMap : public com::Object<zn_fakes::ITarkelMapWindowStub> {
 public:
  HRESULT get_Password(BSTR* pVal) override { return automation::CopyTextOut(u"map secret", pVal); }
};

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Bstr FileUrl(const std::filesystem::path& path) { return Bstr::FromUtf8("file://" + path.string()); }

// An installed page: it reports through the frame's Navigate what it saw.
constexpr char kPageA[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#1d4f7a;color:white;font:24px sans-serif"><p>機能ページ A</p>
<script>
var cmd = external.ApplicationCmdPtr;
function report(text) { cmd.Navigate(text); }
external.ApplicationListenerPtr = {
  ChangedPosition: function (lon, lat) { report('A position ' + typeof lon + ' ' + lon + ',' + lat); },
  OnShowFunctionWindow: function (id, open) { report('A show ' + typeof open + ' ' + open + ' ' + id); }
};
function read(get) { try { return typeof get() + ' ' + get(); } catch (e) { return 'refused ' + e.number; } }
var password = read(function () { return cmd.KeyProfile.Password; });
var mapPassword = read(function () { return cmd.TarkelMainMap.password; });
var withNul = read(function () { return cmd.KeyProfile['Password\0']; });
addEventListener('message', function (e) { report(e.data); });
cmd.SetPosition(128761088, 32836352);
report('A ready, password ' + password + ', map ' + mapPassword + ', with NUL ' + withNul + ', key ' + cmd.KeyProfile.Key);
</script>
<iframe src="../../elsewhere.html" style="border:0;height:40px"></iframe>
</body></html>)";

class FunctionHTMLXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
  }

  void SetUp() override {
    plugins_ = root_.path() / "インストール先" / "Plugins";
    WriteFile(plugins_ / "Search" / "a.html", kPageA);
    WriteFile(plugins_ / "Search" / "b.html",
              "<!DOCTYPE html><script>external.ApplicationCmdPtr.Navigate('B loaded');</script>");
    WriteFile(root_.path() / "インストール先" / "elsewhere.html",
              "<!DOCTYPE html><script>parent.postMessage('elsewhere sees ' + typeof window.external.ApplicationCmdPtr,"
              " '*');</script>");
    folder_->folder = (root_.path() / "インストール先").string();
    frame_->SetComponent(zn_fakes::FakeFrame::Component::ProductFolder, folder_.Get());
    frame_->SetComponent(zn_fakes::FakeFrame::Component::KeyProfile, key_profile_.Get());
    frame_->SetComponent(zn_fakes::FakeFrame::Component::TarkelMainMap, main_map_->GetUnknown());

    host_ = CreateWindowExW(0, u"STATIC", u"function", WS_POPUP, 100, 100, 420, 340, 0, 0, 0, nullptr);
    ASSERT_TRUE(host_);
    ShowWindow(host_, SW_SHOW);
    RECT rect{10, 10, 410, 330};
    LONG window = 0;
    ASSERT_EQ(pane_->CreateControlWindow(static_cast<LONG>(host_), 202, &rect, &window), S_OK);
    ASSERT_EQ(pane_->put_ParentUnknown(frame_->site()), S_OK);
  }
  void TearDown() override {
    pane_->put_ParentUnknown(nullptr);
    DestroyWindow(host_);
  }

  void AwaitReport(const std::string& text) {
    x_testing::PumpUntil([&] {
      const std::vector<std::string> reports = frame_->Reports();
      return std::find(reports.begin(), reports.end(), text) != reports.end();
    });
  }

  zn_testing::TempDir root_;
  std::filesystem::path plugins_;
  com::ComPtr<WatchedFrame> frame_ = com::Make<WatchedFrame>();
  com::ComPtr<zn_fakes::FakeProductFolder> folder_ = com::Make<zn_fakes::FakeProductFolder>();
  com::ComPtr<KeyProfile> key_profile_ = com::Make<KeyProfile>();
  com::ComPtr<MainMap> main_map_ = com::Make<MainMap>();
  com::ComPtr<tarkel_html::TarkelFunctionHTML> pane_ = com::Make<tarkel_html::TarkelFunctionHTML>();
  HWND host_ = 0;
};

TEST_F(FunctionHTMLXTest, InstalledPageDrivesTheFrameAndHearsBroadcasts) {
  const Bstr page_a = FileUrl(plugins_ / "Search" / "a.html");
  ASSERT_EQ(pane_->OnShowFunctionWindow(page_a.Get(), VARIANT_TRUE), S_OK);
  AwaitReport("A ready, password refused -2147024891, map refused -2147024891, with NUL undefined undefined, key K-1");
  EXPECT_THAT(frame_->calls(), Contains("SetPosition(128761088, 32836352)"));
  AwaitReport("elsewhere sees undefined");
  const std::filesystem::path picture = x_testing::ArtifactFolder("TarkelHTMLCtrl") / "installed_page.png";
  while (x_testing::Screenshot(picture).At(300, 400) != 0x1D4F7A) {
  }

  // Broadcasts run the page's handlers before they return.
  frame_->ClearCalls();
  EXPECT_EQ(pane_->ChangedPosition(128761088, 32836352), S_OK);
  EXPECT_THAT(frame_->Reports(), ElementsAre("A position number 128761088,32836352"));

  // The page hears that it is replaced; the next page's document takes its
  // listener away.
  frame_->ClearCalls();
  const Bstr page_b = FileUrl(plugins_ / "Search" / "b.html");
  ASSERT_EQ(pane_->OnShowFunctionWindow(page_b.Get(), VARIANT_TRUE), S_OK);
  EXPECT_THAT(frame_->Reports(), ElementsAre("A show boolean true " + kernel::Utf16ToUtf8Lossy(page_b.View())));
  AwaitReport("B loaded");
  EXPECT_FALSE(pane_->listener());

  // Pages from elsewhere are never shown; closing goes to the blank page.
  const Bstr outside = FileUrl(root_.path() / "インストール先" / "elsewhere.html");
  EXPECT_EQ(pane_->OnShowFunctionWindow(outside.Get(), VARIANT_TRUE), E_ACCESSDENIED);
  const Bstr none(u"");
  EXPECT_EQ(pane_->OnShowFunctionWindow(none.Get(), VARIANT_FALSE), S_OK);
}

}  // namespace
