// The function window with the real HTML pane (made by class identifier) in
// the real web engine on a private X server, skinned with the installed skin:
// the frame's ShowFunctionWindow opens it on an installed page, which drives
// the frame, and closing it tells the page.
#include "function_window.h"

#include <automation/bstr.h>
#include <browser/web_browser.h>
#include <com/activation.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using automation::Bstr;
using ::testing::Contains;

// The frame; what a page reports through Navigate wakes the test's loop.
class WatchedFrame : public zn_fakes::FakeFrame {
 public:
  // The message waits in this thread's queue until the call has returned, so the entry is already
  // recorded when the loop wakes and checks its condition.
  HRESULT Navigate(BSTR command) override {
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    return FakeFrame::Navigate(command);
  }
  // Matches a whole entry in the form the frame's log uses, so the text must be exactly what the
  // page passed.
  bool Reported(const std::string& text) const {
    const std::vector<std::string>& all = calls();
    return std::find(all.begin(), all.end(), "Navigate(\"" + text + "\")") != all.end();
  }
};

// The order in the script matters: the listener is set and the scale sent before the page reports
// ready, so a test that has seen the report can rely on both. The listener speaks up only when
// told of a close, and the background is the color the screenshot is searched for.
constexpr char kFavoritesPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#6a2d7a;color:white;font:22px sans-serif"><p>お気に入り</p>
<script>
var cmd = external.ApplicationCmdPtr;
external.ApplicationListenerPtr = {
  OnShowFunctionWindow: function (id, open) { if (!open) cmd.Navigate('page heard the close'); }
};
cmd.SetRealScale(25000);
cmd.Navigate('favorites page ready');
</script></body></html>)";

class FunctionWindowXTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture and so before any window or pane of this suite exists.
  static void SetUpTestSuite() {
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
  }

  void SetUp() override {
    // The same layout the pane builds for itself: the product's folder, then "Plugins".
    const std::filesystem::path base = root_.path() / "ZendraNet";
    page_ = base / "Plugins" / "Favorites" / "favorites_top.html";
    std::filesystem::create_directories(page_.parent_path());
    // The temporary stream closes at the end of the statement, so the page is completely on disk
    // before anything opens it. Binary mode keeps its UTF-8 bytes as they are.
    std::ofstream(page_, std::ios::binary) << kFavoritesPage;
    folder_->folder = base.string();
    // Set before Create, because the pane asks the frame for this folder when it is given its
    // parent.
    frame_->SetComponent(zn_fakes::FakeFrame::Component::ProductFolder, folder_.Get());
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    frame_->SetComponent(zn_fakes::FakeFrame::Component::SkinManager, skin_.Get());
    main_map_ = CreateWindowExW(0, u"STATIC", u"main map", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, 0, 0, 0, nullptr);
    ASSERT_EQ(window_->SetSite(frame_->site()), S_OK);
    const char* source = std::getenv("ZN_SOURCE_DIR");
    // Stops here when the variable is unset; building a string from a null pointer below would be
    // undefined.
    ASSERT_NE(source, nullptr);
    // Loaded before Create, so the dialog is laid out with the skin from the beginning.
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(source) + "/data/Skin/Standard.xml").Get()), S_OK);
    frame_->Create(Bstr(u"TarkelFunction").Get(), static_cast<UINT>(main_map_));
    ASSERT_TRUE(window_->window());
  }
  // Dialog, site, then owner: the dialog has to go while the window can still hear the frame, and
  // before the owner would take it along.
  void TearDown() override {
    frame_->Destroy(Bstr(u"TarkelFunction").Get());
    window_->SetSite(nullptr);
    DestroyWindow(main_map_);
  }

  com::ComPtr<ITarkelSkin> skin_;
  zn_testing::TempDir root_;
  std::filesystem::path page_;
  com::ComPtr<WatchedFrame> frame_ = com::Make<WatchedFrame>();
  com::ComPtr<zn_fakes::FakeProductFolder> folder_ = com::Make<zn_fakes::FakeProductFolder>();
  com::ComPtr<tarkel_function::TarkelFunctionWindow> window_ = com::Make<tarkel_function::TarkelFunctionWindow>();
  HWND main_map_ = 0;
};

TEST_F(FunctionWindowXTest, FrameOpensItOnAnInstalledPageAndClosingTellsThePage) {
  const Bstr url = Bstr::FromUtf8("file://" + page_.string());
  frame_->ShowFunctionWindow(url.Get(), VARIANT_TRUE);
  EXPECT_TRUE(IsWindowVisible(window_->window()));
  // The window shows at once, but the page loads while messages are pumped, so its calls can be
  // checked only after its report.
  x_testing::PumpUntil([&] { return frame_->Reported("favorites page ready"); });
  EXPECT_THAT(frame_->calls(), Contains("SetRealScale(25000)"));
  RECT rect{}, pane{};
  GetWindowRect(window_->window(), &rect);
  // The page sits on the skin's body, inside the title bar and the frame,
  // from the first show on.
  GetWindowRect(GetDlgItem(window_->window(), 202), &pane);
  // More than 16 pixels are asked for at the top, where the title bar is, but only some frame on
  // the other sides.
  EXPECT_GT(pane.top, rect.top + 16);
  EXPECT_GT(pane.left, rect.left);
  EXPECT_LT(pane.right, rect.right);
  EXPECT_LT(pane.bottom, rect.bottom);
  const std::filesystem::path picture = x_testing::ArtifactFolder("TarkelFunction") / "function_window.png";
  // The script can report before anything is painted, so new pictures are taken until the point
  // 150 pixels in from the window's corner has the page's background, #6a2d7a.
  while (x_testing::Screenshot(picture).At(rect.left + 150, rect.top + 150) != 0x6A2D7A) {
  }

  PostMessageW(window_->window(), WM_CLOSE, 0, 0);
  // This works only because the pane tells the page of the close before it loads the blank page
  // over it.
  x_testing::PumpUntil([&] { return frame_->Reported("page heard the close"); });
  EXPECT_FALSE(IsWindowVisible(window_->window()));
  EXPECT_THAT(frame_->calls(), Contains("ShowFunctionWindow(\"\", 0)"));
}

}  // namespace
