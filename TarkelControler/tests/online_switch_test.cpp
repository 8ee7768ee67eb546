// The online switch's pair, its status pictures and the busy animation's
// order, over plain dialog items with the window layer headless.
#include "online_switch.h"

#include <user/controls.h>
#include <user/dialog.h>
#include <user/user.h>

#include <gtest/gtest.h>

#include <vector>

namespace tarkel_controler {
namespace {

TEST(StatusAnimation, StepsFromThreeAndNeverShowsTheLastLoadedPicture) {
  struct Case {
    int loaded;
    std::vector<int> shown;
  };
  for (const Case& c : {Case{15, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4}}, Case{5, {4, 5, 3, 4, 5, 3}},
                        Case{2, {3, 3}}, Case{0, {3, 3}}}) {
    std::vector<int> shown;
    int index = SkinStatusPicture::kFirstAnimated;
    for (size_t i = 0; i < c.shown.size(); ++i) shown.push_back(index = NextAnimationIndex(index, c.loaded));
    EXPECT_EQ(shown, c.shown) << c.loaded;
  }
}

INT_PTR PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(OnlineSwitch, CheckSetsThePairAndBothStatusPictures) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP;
  dialog.cx = 100;
  dialog.cy = 100;
  for (int id : {SkinOnlineSwitch::kOn, SkinOnlineSwitch::kOff})
    dialog.items.push_back({WC_BUTTON, u"", id, WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 0, 0, 10, 10});
  for (int id : {SkinOnlineSwitch::kOnStatus, SkinOnlineSwitch::kOffStatus})
    dialog.items.push_back({WC_STATIC, u"", id, WS_VISIBLE | SS_BITMAP, 0, 0, 0, 10, 10});
  const HWND window = CreateDialogIndirectParamW(0, dialog, 0, &PlainDialog, 0);
  ASSERT_TRUE(IsWindow(window));
  {
    SkinOnlineSwitch online_switch;
    online_switch.Attach(window);
    SkinStatusPicture* on = online_switch.status_picture(SkinOnlineSwitch::kOnStatus);
    SkinStatusPicture* off = online_switch.status_picture(SkinOnlineSwitch::kOffStatus);
    EXPECT_EQ(on->shown(), 1);
    EXPECT_EQ(off->shown(), 1);

    online_switch.Check(SkinOnlineSwitch::kOff, true);
    EXPECT_TRUE(online_switch.IsChecked(SkinOnlineSwitch::kOff));
    EXPECT_FALSE(online_switch.IsChecked(SkinOnlineSwitch::kOn));
    EXPECT_EQ(off->shown(), 2);
    EXPECT_EQ(on->shown(), 1);

    // Offline the animation does not start; online it starts at the third
    // picture and its stop shows ON's picture again.
    online_switch.StartAnimation();
    EXPECT_FALSE(on->StopAnimation());
    online_switch.Check(SkinOnlineSwitch::kOn, true);
    EXPECT_EQ(on->shown(), 2);
    EXPECT_EQ(off->shown(), 1);
    online_switch.StartAnimation();
    SendMessageW(on->window(), WM_TIMER, SkinStatusPicture::kAnimationTimer, 0);
    EXPECT_EQ(on->shown(), 3);  // no skin: nothing loaded, so it stays at the third
    online_switch.StopAnimation();
    EXPECT_EQ(on->shown(), 2);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace tarkel_controler
