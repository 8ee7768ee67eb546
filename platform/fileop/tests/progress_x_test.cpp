// The progress window on a real X server: photographed while a copy waits on
// its question about an existing file (one file of three done), then
// cancelled by a real click on its button.
#include <fileop/file_operation.h>

#include <user/user.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBar = 0x0078D7;  // the bar's colour as the screen shows it

TEST(ProgressWindowX, ShowsHowFarItIsAndCancelsOnAClick) {
  x_testing::Presenter();
  zn_testing::TempDir dir;
  const fs::path from = dir.path() / "from";
  const fs::path to = dir.path() / "to";
  fs::create_directories(from);
  fs::create_directories(to);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(from / name) << name;
  std::ofstream(to / "b.txt") << "old";

  HWND progress = 0;
  x_testing::Picture picture;
  RECT bar{7, 36, 213, 46};
  user::SetMessageBoxHookForTesting([&](HWND, std::u16string_view, std::u16string_view, UINT) {
    progress = FindWindowW(WC_DIALOG, u"ファイルのコピー");
    if (progress == 0) return IDCANCEL;
    UpdateWindow(progress);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(progress) + " | grep -q IsViewable", &status);
    EXPECT_EQ(status, 0) << "the progress window is not mapped";
    RECT window;
    GetWindowRect(progress, &window);
    picture = x_testing::Screenshot(x_testing::ArtifactFolder("fileop_progress_x_test") / "progress.png", &window);
    MapDialogRect(progress, &bar);
    MapWindowPoints(progress, 0, reinterpret_cast<POINT*>(&bar), 2);
    OffsetRect(&bar, -window.left, -window.top);

    const HWND cancel = GetDlgItem(progress, IDCANCEL);
    RECT button;
    GetWindowRect(cancel, &button);
    x_testing::RunPumping("xdotool mousemove " + std::to_string((button.left + button.right) / 2) + " " +
                              std::to_string((button.top + button.bottom) / 2) + " click 1",
                          &status);
    EXPECT_EQ(status, 0);
    // The click has been handled once the button turned itself off.
    x_testing::PumpUntil([&] { return !IsWindowEnabled(cancel); });
    return IDYES;
  });

  const std::string source = (from / "*").string() + '\0' + '\0';
  const std::string target = to.string() + '\0' + '\0';
  SHFILEOPSTRUCTA operation{0, FO_COPY, source.c_str(), target.c_str(), 0, FALSE, nullptr, "ファイルのコピー"};
  EXPECT_EQ(SHFileOperationA(&operation), ERROR_CANCELLED);
  user::SetMessageBoxHookForTesting(nullptr);
  EXPECT_TRUE(operation.fAnyOperationsAborted);
  ASSERT_NE(progress, 0u);
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_FALSE(fs::exists(to / "c.txt"));

  // One of three done: the bar is filled over its first third only.
  ASSERT_GT(picture.width, 0);
  const int middle = (bar.top + bar.bottom) / 2;
  const int inner = bar.right - bar.left - 2;
  EXPECT_EQ(picture.At(bar.left + 1 + inner / 6, middle), kBar);
  EXPECT_NE(picture.At(bar.left + 1 + inner * 2 / 3, middle), kBar);
}

}  // namespace
