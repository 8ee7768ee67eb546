// The deletion's progress dialog on a real X server with the installed skin:
// shown while the cache deletes, photographed, cancelled by a real click on
// its Cancel button and photographed again while the cache winds down. The
// pictures are kept in the build tree (artifacts/cache_progress_x_test/).
#include "fake_host.h"

#include <cache_space/cache_space.h>
#include <interfaces/skin.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <kernel/thread.h>
#include <user/user.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "x_session.h"

namespace {

using automation::Bstr;

constexpr int kProgressText = 202;

class CacheProgressXTest : public testing::Test {
 protected:
  void SetUp() override {
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    const std::string skin_file = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/Skin/Standard.xml";
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(skin_file).Get()), S_OK);
    host_.frame->SetComponent(zn_fakes::FakeFrame::Component::SkinManager, skin_.Get());
    space_.RegisterCache(host_.cache.Get());
  }

  // The dialog's text, once X shows the dialog as it is now, photographed
  // into `name`.
  static std::u16string Photographed(HWND dialog, const std::string& name) {
    UpdateWindow(dialog);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(dialog) + " | grep -q IsViewable", &status);
    EXPECT_EQ(status, 0) << name << " not mapped";
    RECT rect;
    GetWindowRect(dialog, &rect);
    x_testing::Screenshot(x_testing::ArtifactFolder("cache_progress_x_test") / name, &rect);
    char16_t text[64] = {};
    GetDlgItemTextW(dialog, kProgressText, text, 64);
    return text;
  }

  user::QtPresenter& presenter_ = x_testing::Presenter();  // before any window
  cache_space_test::FakeHost host_;
  cache_space::CacheSpace space_{&host_};
  cache_space_test::MainThreadCalls main_{&space_};
  com::ComPtr<ITarkelSkin> skin_;
};

TEST_F(CacheProgressXTest, ShowsWhileDeletingAndARealClickOnCancelStopsTheCache) {
  host_.cache->data_size = 50;
  host_.box->answers = {IDYES};
  HWND dialog = 0;
  host_.cache->on_reduce = [&] {
    main_.Run([&] {
      dialog = FindWindowW(WC_DIALOG, nullptr);
      ASSERT_TRUE(dialog);
      EXPECT_EQ(Photographed(dialog, "1-deleting.png"), u"地図データ削除中");
      RECT cancel;
      GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
      int status = -1;
      x_testing::RunPumping("xdotool mousemove " + std::to_string((cancel.left + cancel.right) / 2) + " " +
                                std::to_string((cancel.top + cancel.bottom) / 2) + " click 1",
                            &status);
      EXPECT_EQ(status, 0);
    });
    // The cache keeps asking until it is told to stop.
    while (main_.KeepGoing()) {
    }
    main_.Run([&] {
      EXPECT_EQ(Photographed(dialog, "2-cancelling.png"), u"削除キャンセル中");
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
    });
  };
  space_.OnError(6);
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(IsWindow(dialog));
}

}  // namespace
