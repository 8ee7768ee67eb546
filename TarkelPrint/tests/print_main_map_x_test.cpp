// The visible main map printed to a PDF file on a real X server: the main map
// and the print object made by class from the build tree, the main map over
// its real engine chain, the loader program started on demand and the map
// service stand-in on loopback, which the per-user registry points the map at.
// The printed page is read back by pdftotext and pdftoppm; its picture is
// kept in the build tree (artifacts/TarkelPrint_main_map_x_test/).
#include <automation/bstr.h>
#include <com/activation.h>
#include <interfaces/map_window.h>
#include <interfaces/skin.h>
#include <print/printing.h>
#include <user/user.h>
#include <zn_fakes/app_parts.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/map_service_settings.h>
#include <zn_testing/temp_root.h>

#include <kernel/codepage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "job_support.h"
#include "loader_program.h"
#include "print_fakes.h"
#include "servers.h"
#include "x_session.h"

namespace tarkel_print_test {
namespace {

namespace fs = std::filesystem;
using automation::Bstr;
using Component = zn_fakes::FakeFrame::Component;

constexpr LONG kPositionsPerDegree = 921600;
constexpr int kDpi = 300;         // the PDF printer's
constexpr int kPageWidth = 2480;  // A4 at 300 dpi
constexpr int kPageHeight = 3508;
constexpr int kMargin = 295;            // 25 mm
constexpr double kPoint = 72.0 / kDpi;  // points per device pixel
constexpr int kPictureDpi = 100;        // the rendered picture's

class PrintMainMapXTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    x_testing::Presenter();
    // The PDF printer writes into the documents folder, here the test's own.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1);
    output_ = kernel::Utf16ToUtf8Lossy(print::DefaultPdfOutput());
    ASSERT_TRUE(zn_testing::PointMapWindowsAt(port_));
    skin_ = com::QueryTo<ITarkelSkin>(zn_fakes::CreateByProgId(u"Vlr.ZendraNet.App.TarkelSkin").Get());
    ASSERT_TRUE(skin_);
    map_unknown_ = zn_fakes::CreateByProgId(u"Vlr.ZendraNet.App.TarkelMainMapWindow");
    map_ = com::QueryTo<ITarkelMapWindow>(map_unknown_.Get());
    ASSERT_TRUE(map_);
    printer_ = zn_fakes::CreateByProgId(u"TarkelPrint.TarkelPrintObject");
    ASSERT_TRUE(printer_);
    const std::pair<Component, IUnknown*> parts[] = {
        {Component::SkinManager, skin_.Get()},
        {Component::Rivurudev, login_->GetUnknown()},
        {Component::UserProfile, user_->GetUnknown()},
        {Component::UserFolder, folders_->GetUnknown()},
        {Component::PrnProfile, profile_->GetUnknown()},
        {Component::ProductInfo, product_->GetUnknown()},
        {Component::TarkelControler, controller_->GetUnknown()},
        {Component::TarkelMainMap, map_unknown_.Get()},
        {Component::TarkelPrint, printer_.Get()},
    };
    for (const auto& [which, part] : parts) frame_->SetComponent(which, part);
    // As the frame starts: its components sited, then the skin loaded.
    for (IUnknown* part : {map_unknown_.Get(), printer_.Get(), late_->GetUnknown()})
      ASSERT_EQ(com::QueryTo<IObjectWithSite>(part)->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(SOURCE_DIR) + "/data/Skin/Standard.xml").Get()), S_OK);
  }
  void TearDown() override {
    frame_->Destroy(Bstr(u"TarkelMainMap").Get());
    for (IUnknown* part : {map_unknown_.Get(), printer_.Get(), late_->GetUnknown()})
      if (auto site = com::QueryTo<IObjectWithSite>(part)) site->SetSite(nullptr);
    LoaderProgramTest::TearDown();
  }

  size_t EndedScreens() const {
    return std::count(frame_->calls().begin(), frame_->calls().end(), "ProcessRunning(0)");
  }

  // The frame's print command, with OK in the page-setup dialog; serves
  // messages until the job has ended.
  void Print() {
    x_testing::PostStep([this] { AnswerPageSetup(); });
    frame_->ShowPrintDialog(VARIANT_TRUE);
    x_testing::PumpUntil([&] { return !late_->heard.empty() && late_->heard.back() == VARIANT_FALSE; });
  }
  void AnswerPageSetup() {
    const HWND dialog = FindWindowW(WC_DIALOG, u"Page Setup");
    if (dialog == 0) return x_testing::PostStep([this] { AnswerPageSetup(); });  // not there yet
    RECT rect{};
    GetWindowRect(dialog, &rect);
    x_testing::Screenshot(x_testing::ArtifactFolder("TarkelPrint_main_map_x_test") / "page-setup.png", &rect);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  }

  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir home_;
  zn_testing::TempDir cache_;
  std::string output_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IUnknown> map_unknown_;
  com::ComPtr<ITarkelMapWindow> map_;
  com::ComPtr<IUnknown> printer_;
  com::ComPtr<zn_fakes::CompletedLogin> login_ = com::Make<zn_fakes::CompletedLogin>();
  com::ComPtr<UserProfile> user_ = com::Make<UserProfile>();
  // The installed palettes, and a disk cache of the test's.
  com::ComPtr<zn_fakes::UserFolders> folders_ = com::Make<zn_fakes::UserFolders>(
      cache_.path().u16string(), kernel::Utf8ToUtf16Lossy(std::string(SOURCE_DIR) + "/data/Defaults/Palettes"));
  com::ComPtr<PrnProfile> profile_ = com::Make<PrnProfile>();
  com::ComPtr<ProductInfo> product_ = com::Make<ProductInfo>();
  com::ComPtr<Controller> controller_ = com::Make<Controller>();
  com::ComPtr<LateListener> late_ = com::Make<LateListener>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
};

TEST_F(PrintMainMapXTest, ThePrintedPageShowsTheStandInsMapInItsFrame) {
  frame_->OpenMapWindow(
      u"TarkelMainMap", 25000,
      POINT{static_cast<LONG>(139.7671 * kPositionsPerDegree), static_cast<LONG>(35.6812 * kPositionsPerDegree)});
  x_testing::PumpUntil([&] { return EndedScreens() > 0; });
  RECT view{};
  ASSERT_EQ(map_->GetViewRange(&view), S_OK);
  const int view_width = view.right - view.left, view_height = view.bottom - view.top;
  ASSERT_GT(view_width, 100);
  ASSERT_GT(view_height, 100);

  profile_->texts["HeaderCenter"] = u"地図の印刷";
  profile_->texts["FooterLeft"] = u"%s";
  profile_->texts["FooterRight"] = u"%l";
  Print();
  ASSERT_TRUE(fs::exists(output_)) << output_;
  const fs::path artifacts = x_testing::ArtifactFolder("TarkelPrint_main_map_x_test");
  fs::copy_file(output_, artifacts / "page.pdf", fs::copy_options::overwrite_existing);
  zn_testing::RunCommand("pdftoppm -png -r " + std::to_string(kPictureDpi) + " -singlefile '" + output_ + "' '" +
                         (artifacts / "page").string() + "'");

  // The map fills the printable width between the 25 mm margins and keeps
  // the screen view's proportions.
  const RECT map{kMargin, kMargin, kPageWidth - kMargin,
                 kMargin + (kPageWidth - 2 * kMargin) * view_height / view_width};
  const std::vector<Word> words = Words(output_);
  const Word* header = Find(words, "地図の印刷");
  ASSERT_NE(header, nullptr);
  EXPECT_LT(header->y_max, map.top * kPoint);  // in the top margin, centred over the map
  EXPECT_NEAR((header->x_min + header->x_max) / 2, (map.left + map.right) / 2 * kPoint, 3);
  const Word* scale = Find(words, "1/25000");
  ASSERT_NE(scale, nullptr);
  const double printable_bottom = (kPageHeight - kMargin) * kPoint;
  EXPECT_GT(scale->y_min, printable_bottom);  // the footers, in the bottom margin
  EXPECT_NEAR(scale->x_min, map.left * kPoint, 2);
  const auto land = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text.find("東京都") == 0; });
  ASSERT_NE(land, words.end()) << "the land name the stand-in gives";
  EXPECT_GT(land->y_min, printable_bottom);
  EXPECT_NEAR(land->x_max, map.right * kPoint, 2);
  // The scale bar's length, over the map's lower-left corner.
  const auto bar_label =
      std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "m" || w.text == "km"; });
  ASSERT_NE(bar_label, words.end());
  EXPECT_GT(bar_label->x_min, map.left * kPoint);
  EXPECT_LT(bar_label->x_max, (map.left + map.right) / 2 * kPoint);
  EXPECT_GT(bar_label->y_min, (map.top + map.bottom) / 2 * kPoint);
  EXPECT_LT(bar_label->y_max, map.bottom * kPoint);

  // In the picture at the printer's resolution: the frame's one-pixel edges
  // are dark (the renderer may spread one over two rows), white paper
  // outside, and the map inside is drawn, not blank.
  const Rendered page = Render(output_, kDpi, home_.path() / "page");
  const auto at = [&](int x, int y) { return page.At(x, y); };
  const auto darkest = [&](int x, int y, int dx, int dy) {
    return std::min({at(x - dx, y - dy), at(x, y), at(x + dx, y + dy)});
  };
  const int middle_x = (map.left + map.right) / 2, middle_y = (map.top + map.bottom) / 2;
  EXPECT_LT(darkest(middle_x, map.bottom, 0, 1), 100) << "the frame's bottom edge";
  EXPECT_LT(darkest(map.left, middle_y, 1, 0), 100) << "the frame's left edge";
  EXPECT_GT(at(middle_x, map.bottom + 10), 224) << "paper below the map";
  EXPECT_GT(at(map.left - 10, middle_y), 224) << "paper left of the map";
  // The bar itself: a black line running into its length from the left.
  ASSERT_NE(bar_label, words.begin());
  const Word& length = *(bar_label - 1);
  int bar = 255;
  for (int y = static_cast<int>(length.y_min / kPoint); y <= static_cast<int>(length.y_max / kPoint); ++y)
    bar = std::min(bar, at(static_cast<int>(length.x_min / kPoint) - 20, y));
  EXPECT_LT(bar, 64) << "the scale bar ends at its length " << length.text;
  std::set<int> greys;
  int drawn = 0, seen = 0;
  for (int y = map.top + 30; y < map.bottom - 30; y += 9) {
    for (int x = map.left + 30; x < map.right - 30; x += 9) {
      greys.insert(at(x, y));
      drawn += at(x, y) < 250;
      ++seen;
    }
  }
  EXPECT_GT(greys.size(), 16u) << "the map area shows a map";
  EXPECT_GT(drawn, seen / 2) << "the map area is mostly drawn";
}

}  // namespace
}  // namespace tarkel_print_test
