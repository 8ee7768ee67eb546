// The page-setup dialog on a real X server, answered with real input from
// xdotool: a radio button and a margin edit changed, then OK. Its pictures
// (artifacts/zn_print_page_setup_x_test/) show the orientation group with
// round radio buttons and the group captions on the frames' upper edges.
#include <print/page_setup.h>

#include <kernel/local_memory.h>
#include <user/controls.h>
#include <user/user.h>

#include <gtest/gtest.h>

#include <string>

#include "x_session.h"

namespace {

std::string Number(LONG value) { return std::to_string(value); }

// The screen point in the middle of a dialog control, as xdotool takes it.
std::string Middle(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  return Number((rect.left + rect.right) / 2) + " " + Number((rect.top + rect.bottom) / 2);
}

void Xdotool(const std::string& arguments) {
  int status = -1;
  x_testing::RunPumping("xdotool " + arguments, &status);
  ASSERT_EQ(status, 0) << arguments;
}

x_testing::Picture Picture(HWND dialog, const std::string& name) {
  RECT rect{};
  GetWindowRect(dialog, &rect);
  return x_testing::Screenshot(x_testing::ArtifactFolder("zn_print_page_setup_x_test") / name, &rect);
}

// The pixels that are not white in the middle of a radio button's circle
// (13 pixels across at the control's left, centred on its height): the dot
// of a checked one.
int DotPixels(const x_testing::Picture& picture, HWND dialog, int id) {
  RECT dialog_rect{}, control{};
  GetWindowRect(dialog, &dialog_rect);
  GetWindowRect(GetDlgItem(dialog, id), &control);
  OffsetRect(&control, -dialog_rect.left, -dialog_rect.top);
  const LONG top = control.top + (control.bottom - control.top - 13) / 2;
  int dot = 0;
  for (LONG y = top + 4; y < top + 9; ++y)
    for (LONG x = control.left + 4; x < control.left + 9; ++x) dot += picture.At(x, y) != 0xFFFFFF;
  return dot;
}

TEST(PageSetupXTest, RealClicksAndTypingReachTheDialog) {
  x_testing::Presenter();
  PAGESETUPDLGW setup{};
  setup.lStructSize = sizeof setup;
  bool answered = false;
  x_testing::PostStep([&] {
    const HWND dialog = GetActiveWindow();
    ASSERT_NE(dialog, 0u);
    ASSERT_NE(GetDlgItem(dialog, rad_landscape), 0u);
    UpdateWindow(dialog);
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(dialog) + " | grep -q IsViewable", &status);
    ASSERT_EQ(status, 0) << "the dialog is not mapped";
    const x_testing::Picture before = Picture(dialog, "1-opened.png");
    // Portrait is checked: its circle holds a dot, landscape's is empty.
    EXPECT_GT(DotPixels(before, dialog, rad_portrait), 12);
    EXPECT_EQ(DotPixels(before, dialog, rad_landscape), 0);

    // Landscape clicked, inside the orientation's group box.
    Xdotool("mousemove " + Middle(dialog, rad_landscape) + " click 1");
    x_testing::PumpUntil([&] { return IsDlgButtonChecked(dialog, rad_landscape) == BST_CHECKED; });
    EXPECT_EQ(IsDlgButtonChecked(dialog, rad_portrait), static_cast<UINT>(BST_UNCHECKED));
    // The left margin typed over.
    Xdotool("mousemove " + Middle(dialog, edt_left) + " click 1 key End BackSpace BackSpace type 40");
    x_testing::PumpUntil([&] { return GetDlgItemInt(dialog, edt_left, nullptr, FALSE) == 40u; });
    const x_testing::Picture after = Picture(dialog, "2-landscape.png");
    EXPECT_EQ(DotPixels(after, dialog, rad_portrait), 0);
    EXPECT_GT(DotPixels(after, dialog, rad_landscape), 12);
    answered = true;
    Xdotool("mousemove " + Middle(dialog, IDOK) + " click 1");
  });
  ASSERT_TRUE(PageSetupDlgW(&setup));
  EXPECT_TRUE(answered);
  EXPECT_EQ(setup.rtMargin.left, 4000);
  EXPECT_EQ(setup.rtMargin.right, 2500);
  EXPECT_EQ(setup.ptPaperSize.x, 29700);  // A4 across
  const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(setup.hDevMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(setup.hDevMode);
  GlobalFree(setup.hDevMode);
  GlobalFree(setup.hDevNames);
}

}  // namespace
