// Whole print jobs against a fake frame and main map, printed by the PDF
// printer: the dialog's texts and margins, the page's parts where they
// belong (found in the file by pdftotext and pdftoppm), and the ways a job
// ends early.
#include "print_object.h"

#include <frame_listener/application_listener.h>
#include <print/page_setup.h>
#include <print/printing.h>
#include <user/controls.h>
#include <user/input.h>
#include <user/menu.h>
#include <user/queue.h>
#include <user/window.h>
#include <zn_fakes/fake_frame.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <kernel/codepage.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "job_support.h"
#include "print_fakes.h"
#include "x_session.h"

namespace tarkel_print_test {
namespace {

namespace fs = std::filesystem;
using Component = zn_fakes::FakeFrame::Component;
using tarkel_print::TarkelPrintObject;

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The PDF printer writes into the documents folder, here the test's own.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1);
    output_ = kernel::Utf16ToUtf8Lossy(print::DefaultPdfOutput());
    frame_->SetComponent(Component::PrnProfile, profile_->GetUnknown());
    frame_->SetComponent(Component::UserProfile, user_->GetUnknown());
    frame_->SetComponent(Component::ProductInfo, product_->GetUnknown());
    frame_->SetComponent(Component::TarkelControler, controller_->GetUnknown());
    frame_->SetComponent(Component::TarkelMainMap, map_->GetUnknown());
    ASSERT_EQ(printer_->FinalConstruct(), S_OK);
    ASSERT_EQ(printer_->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(late_->SetSite(frame_->site()), S_OK);
  }
  void TearDown() override {
    printer_->SetSite(nullptr);
    late_->SetSite(nullptr);
  }
  // Opens the print dialog and serves messages until the job has ended.
  void Print() {
    frame_->ShowPrintDialog(VARIANT_TRUE);
    MSG message;
    while ((late_->heard.empty() || late_->heard.back() != VARIANT_FALSE) && GetMessageW(&message, 0, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Answers the page-setup dialog: `edit` runs on it, then OK.
  void AnswerPageSetup(std::function<void(HWND)> edit, bool ok = true) {
    x_testing::PostStep([=, this] {
      const HWND dialog = FindWindowW(WC_DIALOG, u"Page Setup");
      if (dialog == 0) return AnswerPageSetup(edit, ok);  // the job has not reached it yet
      ++page_setups_;
      if (edit) edit(dialog);
      SendMessageW(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    });
  }

  zn_testing::TempDir home_;
  std::string output_;
  int page_setups_ = 0;
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<PrnProfile> profile_ = com::Make<PrnProfile>();
  com::ComPtr<UserProfile> user_ = com::Make<UserProfile>();
  com::ComPtr<ProductInfo> product_ = com::Make<ProductInfo>();
  com::ComPtr<Controller> controller_ = com::Make<Controller>();
  com::ComPtr<MainMap> map_ = com::Make<MainMap>();
  com::ComPtr<TarkelPrintObject> printer_ = com::Make<TarkelPrintObject>();
  com::ComPtr<LateListener> late_ = com::Make<LateListener>();
};

TEST_F(PrintJobTest, ThePagePrintsTheViewWithItsTexts) {
  profile_->texts["HeaderLeft"] = u"%d%t";
  profile_->texts["HeaderCenter"] = u"A&B";
  profile_->texts["FooterLeft"] = u"%s";
  profile_->texts["FooterRight"] = u"%l";
  AnswerPageSetup([&](HWND dialog) {
    // A new profile shows 25 mm margins and the profile's texts.
    EXPECT_EQ(GetDlgItemInt(dialog, edt_left, nullptr, FALSE), 25u);
    EXPECT_EQ(EditText(dialog, 214), u"%d%t");
    EXPECT_EQ(EditText(dialog, 218), u"A&B");
    SetDlgItemInt(dialog, edt_left, 30, FALSE);
    // The "▼" beside the centre header offers the specifiers; the first is the scale.
    x_testing::PostStep([] {
      user::InjectKey(VK_DOWN, true);
      user::InjectKey(VK_DOWN, false);
      user::InjectKey(VK_RETURN, true);
      user::InjectKey(VK_RETURN, false);
    });
    SendMessageW(dialog, WM_COMMAND, 219, 0);
    MSG message;
    while (PeekMessageW(&message, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(EditText(dialog, 218), u"A&B%s");
  });
  Print();

  ASSERT_EQ(page_setups_, 1);
  EXPECT_EQ(late_->heard, (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_FALSE}));
  EXPECT_EQ(profile_->margins["MarginLeft"], 30);
  EXPECT_EQ(profile_->margins["MerginRight"], 25);
  EXPECT_EQ(profile_->texts["HeaderCenter"], u"A&B%s");
  EXPECT_EQ(map_->land_name_asked, 1);  // once for the job, not once per text

  // The map in the fitted rectangle: 640 x 320 on an A4 page with 30 and
  // 25 mm margins at 300 dpi is as wide as the printable area.
  PrintAccess& access = *map_->access;
  ASSERT_EQ(access.calls, (std::vector<std::string>{"PrefetchArea", "DrawArea"}));
  EXPECT_EQ(access.reserved, 10000);
  const RECT map = access.drawn;
  EXPECT_EQ(map.left, 354);               // 30 mm
  EXPECT_EQ(map.top, 295);                // 25 mm
  EXPECT_NEAR(map.right, 2480 - 295, 1);  // the fitted width is truncated
  EXPECT_EQ(map.bottom - map.top, (map.right - map.left) / 2);
  EXPECT_EQ(access.corners,
            (std::vector<LONG>{MainMap::kWest, MainMap::kSouth, MainMap::kEast, MainMap::kNorth, 25000}));

  ASSERT_TRUE(fs::exists(output_)) << output_;
  const std::vector<Word> words = Words(output_);
  const double point = 72.0 / 300;  // points per device pixel
  const Word* header = Find(words, "A&amp;B1/25000");
  ASSERT_NE(header, nullptr);
  EXPECT_LT(header->y_max, map.top * point);  // in the top margin, above the map
  EXPECT_NEAR((header->x_min + header->x_max) / 2, (map.left + map.right) / 2 * point, 3);
  const Word* notice = Find(words, "Velmora");
  ASSERT_NE(notice, nullptr);  // over the map's upper-left corner
  EXPECT_GT(notice->y_min, map.top * point);
  EXPECT_LT(notice->x_min, map.left * point + 40);
  const Word* scale = Find(words, "1/25000");
  const Word* land = Find(words, "東京都千代田区");
  ASSERT_NE(scale, nullptr);
  ASSERT_NE(land, nullptr);
  const double printable_bottom = (3508 - 295) * point;
  EXPECT_GT(scale->y_min, printable_bottom);  // in the bottom margin
  EXPECT_NEAR(scale->x_min, map.left * point, 2);
  EXPECT_NEAR(land->x_max, map.right * point, 2);

  // The frame runs along the map, which is grey inside and white outside.
  const Rendered page = Render(output_, 100, home_.path() / "page");
  const auto at = [&](int x, int y) { return page.At(x * 100 / 300, y * 100 / 300); };
  EXPECT_LT(at(map.left + 200, map.top + 300), 160);
  EXPECT_GT(at(map.left + 200, map.top + 300), 96);
  EXPECT_GT(at(map.left + 200, map.bottom + 30), 224);
  EXPECT_LT(at((map.left + map.right) / 2, map.bottom), 96);  // the frame's bottom edge
  if (const char* keep = std::getenv("ZN_ARTIFACTS_DIR"))
    fs::copy_file(output_, fs::path(keep) / "print-page.pdf", fs::copy_options::overwrite_existing);
}

TEST_F(PrintJobTest, AJobEndedEarlyPrintsNothingAndStillCloses) {
  struct Case {
    const char* what;
    bool ok;  // in the page-setup dialog
    std::function<void()> in_dialog;
    std::function<void()> while_printing;
  } cases[] = {
      {"cancel in the page setup", false, nullptr, nullptr},
      {"cancel in the progress dialog", true, nullptr,
       [] {
         const HWND progress = FindWindowW(WC_DIALOG, u"印刷中...");
         ASSERT_NE(progress, 0u);
         SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
       }},
      {"the application ending while printing", true, nullptr, [this] { printer_->SetSite(nullptr); }},
      {"the application ending in the page setup", true, [this] { printer_->SetSite(nullptr); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    late_->heard.clear();
    frame_->ClearCalls();
    page_setups_ = 0;
    AnswerPageSetup(
        [&](HWND) {
          // A second request while the job runs is refused.
          frame_->ShowPrintDialog(VARIANT_TRUE);
          if (c.in_dialog) c.in_dialog();
          // Runs in the first loop after the dialog: the abort procedure's.
          if (c.while_printing) x_testing::PostStep(c.while_printing);
        },
        c.ok);
    Print();
    EXPECT_EQ(page_setups_, 1);
    EXPECT_FALSE(fs::exists(output_));
    EXPECT_EQ(frame_->calls().back(), "ShowPrintDialog(0)");
    printer_->SetSite(frame_->site());
  }
}

TEST_F(PrintJobTest, WithoutAViewTheRestOfThePagePrints) {
  map_->has_view = false;
  profile_->texts["HeaderLeft"] = u"見出し";
  AnswerPageSetup(nullptr);
  Print();
  EXPECT_TRUE(map_->access->calls.empty());
  EXPECT_EQ(map_->land_name_asked, 0);  // no text asks for it
  ASSERT_TRUE(fs::exists(output_));
  const std::vector<Word> words = Words(output_);
  EXPECT_NE(Find(words, "見出し"), nullptr);
  EXPECT_NE(Find(words, "Velmora"), nullptr);
}

}  // namespace
}  // namespace tarkel_print_test
