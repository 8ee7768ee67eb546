// The controller over a fake frame, with stand-ins for the main map, the
// login, the home profile and the product folder; the window layer runs
// headless and no skin is loaded, so the controls keep their own state only.
#include "controler_dialog.h"
#include "controler_rules.h"
#include "controler_window.h"

#include <interfaces/login.h>

#include <automation/bstr.h>
#include <user/controls.h>
#include <user/input.h>
#include <user/queue.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_product_folder.h>
#include <zn_fakes/interface_stubs.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarkel_controler {
namespace {

using automation::Bstr;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using zn_fakes::FakeFrame;
using Component = FakeFrame::Component;

// Answers the panel's question for the current scale. Changing `scale` notifies nobody, so a test
// can set what the panel will read separately from what the frame broadcasts through SetRealScale.
class MainMapStandIn : public com::Object<zn_fakes::ITarkelMapWindowStub> {
 public:
  HRESULT get_RealScale(LONG* pVal) override {
    *pVal = scale;
    return S_OK;
  }
  LONG scale = 25000;
};

// Holds the login state the panel reads when it asks. Setting `online` announces nothing: a test
// either broadcasts CompletedRivurudev or hides and shows the panel to have the state taken up.
class LoginStandIn : public com::Object<automation::DualImpl<IZELRivurudev>> {
 public:
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override {
    *pVal = online ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_TempKey(BSTR* pVal) override { return automation::CopyTextOut(u"", pVal); }
  bool online = false;
};

class HomeStandIn : public com::Object<zn_fakes::IZORHomeProfileStub> {
 public:
  HRESULT get_Longitude(LONG* pVal) override { return Give(longitude, pVal); }
  HRESULT get_Latitude(LONG* pVal) override { return Give(latitude, pVal); }
  HRESULT get_RealScale(LONG* pVal) override { return Give(scale, pVal); }
  LONG longitude = 0, latitude = 0, scale = 0;

 private:
  static HRESULT Give(LONG value, LONG* out) {
    *out = value;
    return S_OK;
  }
};

// Runs the messages posted so far (the skinned buttons post their commands).
void RunPosted() {
  MSG message;
  // The window argument 0 takes messages for every window of this thread. The loop also picks up
  // messages that a handler posts while it is being dispatched, and ends when the queue is empty.
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct ControlerTest : ::testing::Test {
  ControlerTest() {
    frame->SetComponent(Component::TarkelMainMap, main_map->GetUnknown());
    frame->SetComponent(Component::Rivurudev, login->GetUnknown());
    frame->SetComponent(Component::HomeProfile, home->GetUnknown());
    frame->SetComponent(Component::ProductFolder, folder->GetUnknown());
    EXPECT_EQ(controler->SetSite(frame->site()), S_OK);
    frame->Create(Bstr(kWindowId).Get(), 0);
    dialog = controler->dialog();
    frame->Show(Bstr(kWindowId).Get());
    // Drains what showing the panel posted, so that late layout work does not run in the middle of
    // a test.
    RunPosted();
    // The calls made during start-up are dropped, which lets the tests compare the whole command
    // list exactly.
    frame->ClearCalls();
  }
  ~ControlerTest() override {
    frame->Destroy(Bstr(kWindowId).Get());
    // A test may have cleared the site already, as the first fixture test does, so a second
    // SetSite(nullptr) has to be harmless.
    if (controler) controler->SetSite(nullptr);
  }

  // The commands the frame received, without the getters the panel asked.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& call : frame->calls())
      if (call.rfind("get_", 0) != 0) commands.push_back(call);
    return commands;
  }
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  // The high word 0 is the notification code BN_CLICKED. The message goes straight to the dialog,
  // so the command arrives even when the button itself is disabled.
  void Command(int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), static_cast<LPARAM>(Item(id))); }
  // A check button clicked: it toggles itself, then tells the dialog.
  void Toggle(int id) {
    // The old check is read first and its opposite set before the command is sent, so the dialog's
    // handler finds the button in its new state, as after a real click.
    const bool checked = IsChecked(id);
    SendMessageW(Item(id), BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    Command(id);
  }
  bool IsChecked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  LRESULT SliderPosition() const { return SendMessageW(Item(kSlider), TBM_GETPOS, 0, 0); }

  com::ComPtr<MainMapStandIn> main_map = com::Make<MainMapStandIn>();
  com::ComPtr<LoginStandIn> login = com::Make<LoginStandIn>();
  com::ComPtr<HomeStandIn> home = com::Make<HomeStandIn>();
  com::ComPtr<zn_fakes::FakeProductFolder> folder = com::Make<zn_fakes::FakeProductFolder>();
  com::ComPtr<FakeFrame> frame = com::Make<FakeFrame>();
  com::ComPtr<TarkelControlerWindow> controler = com::Make<TarkelControlerWindow>();
  HWND dialog = 0;
};

// Each row gives one scale and what every rule makes of it. A step halves the scale, so step 8 is
// 6400000 / 256 = 25000, and the picture number runs the other way as 12 minus the step, here 4.
// At either end of the table the target is the scale itself rather than no value; an empty result
// is kept for scales that are not in the table.
TEST(ControlerRules, StepsZoomsAndSliderCodesOverTheScaleTable) {
  struct Case {
    LONG scale;
    std::optional<int> step;
    std::optional<LONG> zoom_out, zoom_in, page_up, page_down;
    std::optional<int> picture;
  };
  const Case cases[] = {
      {6400000, 0, 6400000, 3200000, 6400000, 3200000, 12},
      {25000, 8, 50000, 12500, 50000, 12500, 4},
      {1562, 12, 3125, 1562, 3125, 1562, 0},
      // The map's finest scale sits beyond the slider's end: out goes to
      // 1:1,562, in stays.
      {781, 13, 1562, 781, 1562, 781, std::nullopt},
      // Scales outside the table: nothing to step from.
      {390, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {30000, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepOfScale(c.scale), c.step) << c.scale;
    EXPECT_EQ(ZoomTarget(c.scale, Zoom::kOut), c.zoom_out) << c.scale;
    EXPECT_EQ(ZoomTarget(c.scale, Zoom::kIn), c.zoom_in) << c.scale;
    EXPECT_EQ(SliderTarget(TB_PAGEUP, 0, c.scale), c.page_up) << c.scale;
    EXPECT_EQ(SliderTarget(TB_PAGEDOWN, 0, c.scale), c.page_down) << c.scale;
    EXPECT_EQ(ScalePicture(c.scale), c.picture) << c.scale;
  }
  // The current scale 0 is not in the table, which shows that a released thumb takes its target
  // from the position alone.
  EXPECT_EQ(SliderTarget(TB_THUMBPOSITION, 0, 0), 6400000);
  EXPECT_EQ(SliderTarget(TB_THUMBPOSITION, 12, 0), 1562);
  EXPECT_EQ(SliderTarget(TB_THUMBPOSITION, 0xFFFF, 0), 1562);  // a position from anywhere stays on the slider
  // The scale 25000 is a valid one here, so the empty result comes from the scroll code and not
  // from the scale.
  EXPECT_EQ(SliderTarget(TB_THUMBTRACK, 5, 25000), std::nullopt);
  EXPECT_EQ(SliderTarget(TB_LINEUP, 5, 25000), std::nullopt);
}

TEST(ControlerRules, HomeTakesTheFramesDefaultForAnyValueBelowOne) {
  // Each field is judged by itself. In the second row -5 and -25000 are replaced while the
  // latitude 1, the smallest value accepted, is kept.
  const HomePosition stored[] = {{0, 0, 0}, {-5, 1, -25000}, {500000000, 130000000, 1562}};
  const HomePosition expected[] = {{128761088, 32836352, 25000}, {128761088, 1, 25000}, {500000000, 130000000, 1562}};
  for (size_t i = 0; i < std::size(stored); ++i) {
    const HomePosition home = HomeOrDefaults(stored[i]);
    EXPECT_EQ(home.longitude, expected[i].longitude) << i;
    EXPECT_EQ(home.latitude, expected[i].latitude) << i;
    EXPECT_EQ(home.real_scale, expected[i].real_scale) << i;
  }
}

TEST(ControlerRules, PageUrlsAreFileUrisWithThePathPercentEncoded) {
  EXPECT_EQ(PageUrl("/opt/zendra", "Favorites/favorites_top.html"),
            "file:///opt/zendra/Plugins/Favorites/favorites_top.html");
  // The trailing slash of the folder must not be doubled, and the slashes between folders stay as
  // they are. Other characters are encoded byte by byte from their UTF-8 form, so 地 becomes
  // %E5%9C%B0.
  EXPECT_EQ(PageUrl("/home/a b/地図/", "ZUMSearch/zumsearch_top.html"),
            "file:///home/a%20b/%E5%9C%B0%E5%9B%B3/Plugins/ZUMSearch/zumsearch_top.html");
  // The percent sign itself has to be encoded, or a reader of the URL would take it for the start
  // of an escape. A bare # or ? would end the path.
  EXPECT_EQ(PageUrl("/x/100%#?", "p.html"), "file:///x/100%25%23%3F/Plugins/p.html");
  // Without an absolute folder there is no URL at all, and the empty string reports that to the
  // caller.
  EXPECT_EQ(PageUrl("", "p.html"), "");
  EXPECT_EQ(PageUrl("relative/dir", "p.html"), "");
}

TEST_F(ControlerTest, IsCreatedOwnedAtItsFirstPositionAndAdvisedOnBothPoints) {
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_EQ(frame->ApplicationListenerCount(), 1u);
  EXPECT_EQ(frame->WindowListenerCount(), 1u);
  RECT rect{};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(rect.left, 8);
  EXPECT_EQ(rect.top, 8);
  // Walking the control table means that an entry added to it is checked here without a change to
  // the test.
  for (const ControlSpec& control : Controls()) EXPECT_TRUE(IsWindow(Item(control.id))) << control.id;
  EXPECT_EQ(SendMessageW(Item(kSlider), TBM_GETRANGEMAX, 0, 0), kSliderMax);
  // The interface hands the window out as a LONG, so it is cast back before it is compared.
  LONG handle = 0;
  controler->GetWindowHandle(&handle);
  EXPECT_EQ(static_cast<HWND>(handle), dialog);

  // Clearing the site has to end both subscriptions, or the frame would go on calling a panel that
  // has left it.
  controler->SetSite(nullptr);
  EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
  EXPECT_EQ(frame->WindowListenerCount(), 0u);
}

TEST_F(ControlerTest, ScaleBroadcastsMoveTheSliderAndEnableTheZoomButtons) {
  struct Case {
    LONG scale;
    LRESULT slider;
    bool zoom_in, zoom_out;
  };
  for (const Case& c : {Case{1562, 12, false, true}, Case{6400000, 0, true, false}, Case{25000, 8, true, true},
                        Case{781, 12, false, true}}) {
    frame->SetRealScale(c.scale);
    EXPECT_EQ(SliderPosition(), c.slider) << c.scale;
    EXPECT_EQ(IsWindowEnabled(Item(kZoomIn)) != 0, c.zoom_in) << c.scale;
    EXPECT_EQ(IsWindowEnabled(Item(kZoomOut)) != 0, c.zoom_out) << c.scale;
  }
  // A passing scale outside the table leaves the panel as it was.
  frame->SetRealScale(30000);
  // The last case was 781, so position 12 and a disabled zoom-in button are what has to survive
  // the unknown scale.
  EXPECT_EQ(SliderPosition(), 12);
  EXPECT_FALSE(IsWindowEnabled(Item(kZoomIn)));
}

TEST_F(ControlerTest, ZoomButtonsStepFromTheMainMapsScaleAndDoNothingOutsideTheTable) {
  struct Case {
    LONG scale;
    int button;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {25000, kZoomIn, {"SetRealScale(12500)"}},
      {25000, kZoomOut, {"SetRealScale(50000)"}},
      {6400000, kZoomOut, {"SetRealScale(6400000)"}},
      {781, kZoomOut, {"SetRealScale(1562)"}},
      {781, kZoomIn, {"SetRealScale(781)"}},
      {30000, kZoomIn, {}},
      {30000, kZoomOut, {}},
  };
  for (const Case& c : cases) {
    main_map->scale = c.scale;
    frame->ClearCalls();
    Command(c.button);
    EXPECT_EQ(Commands(), c.commands) << c.scale << " " << c.button;
  }
}

TEST_F(ControlerTest, SliderPagesStepTheScaleAndOnlyTheReleasedThumbSetsIt) {
  // The scroll code travels in the low word and the thumb position in the high word, with the
  // slider's handle as the sender.
  const auto scroll = [&](WORD code, WORD position) {
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, position), static_cast<LPARAM>(Item(kSlider)));
  };
  main_map->scale = 25000;
  scroll(TB_PAGEUP, 0);
  scroll(TB_PAGEDOWN, 0);
  scroll(TB_THUMBTRACK, 3);
  scroll(TB_THUMBTRACK, 4);
  EXPECT_THAT(Commands(), ElementsAre("SetRealScale(50000)", "SetRealScale(12500)"));
  frame->ClearCalls();
  // Position 4 means four halvings: 6400000 / 16 = 400000. The map's current scale plays no part.
  scroll(TB_THUMBPOSITION, 4);
  EXPECT_THAT(Commands(), ElementsAre("SetRealScale(400000)"));

  // Page Up and Page Down on the slider come as the same pages.
  frame->ClearCalls();
  // The keys go to the slider itself, which turns them into scroll messages for its parent, so
  // this also covers the way from the control to the dialog.
  SendMessageW(Item(kSlider), WM_KEYDOWN, VK_PRIOR, 0);
  SendMessageW(Item(kSlider), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_THAT(Commands(), ElementsAre("SetRealScale(50000)", "SetRealScale(12500)"));
}

TEST_F(ControlerTest, HomeGoesToTheStoredPositionOrTheDefaultsWithOneHistoryEntry) {
  // The stored zeros give the defaults. ElementsAre also fixes the order: position, then scale,
  // then a single history entry carrying the same values.
  Command(kHome);
  EXPECT_THAT(Commands(), ElementsAre("SetPosition(128761088, 32836352)", "SetRealScale(25000)",
                                      "AddHistory(128761088, 32836352, 25000, \"\")"));
  home->longitude = 502000000;
  home->latitude = 130000000;
  // Only the scale is unusable now, so the stored position must be kept and 25000 put in its place
  // in both the scale command and the history entry.
  home->scale = -1;
  frame->ClearCalls();
  Command(kHome);
  EXPECT_THAT(Commands(), ElementsAre("SetPosition(502000000, 130000000)", "SetRealScale(25000)",
                                      "AddHistory(502000000, 130000000, 25000, \"\")"));
}

TEST_F(ControlerTest, PaneButtonsAreExclusiveAndOpenTheirPagesThroughTheFrame) {
  // The space in the folder shows that the page address passes through the percent encoding on its
  // way to the frame.
  folder->folder = "/opt/zen net";
  Toggle(kSearch);
  EXPECT_THAT(Commands(), ElementsAre("ShowFunctionWindow(\"file:///opt/zen%20net/Plugins/ZUMSearch/"
                                      "zumsearch_top.html\", -1)",
                                      "Show(\"TarkelFunction\")"));
  frame->ClearCalls();
  // Moving from one pane to another replaces the page directly: no Hide comes in between, and the
  // search button is released by the panel, not by the test.
  Toggle(kFavorites);
  EXPECT_TRUE(IsChecked(kFavorites));
  EXPECT_FALSE(IsChecked(kSearch));
  EXPECT_THAT(Commands(), ElementsAre("ShowFunctionWindow(\"file:///opt/zen%20net/Plugins/Favorites/"
                                      "favorites_top.html\", -1)",
                                      "Show(\"TarkelFunction\")"));
  frame->ClearCalls();
  // A second click on the checked button closes the pane. The window is hidden first and its page
  // emptied afterwards.
  Toggle(kFavorites);
  EXPECT_THAT(Commands(), ElementsAre("Hide(\"TarkelFunction\")", "ShowFunctionWindow(\"\", 0)"));

  // Hiding the panes or the sub map elsewhere clears their buttons.
  Toggle(kDisplay);
  Toggle(kSubMap);
  EXPECT_TRUE(IsChecked(kDisplay));
  EXPECT_TRUE(IsChecked(kSubMap));
  // These calls come from the test, not from a button, so the checks can only change because the
  // panel follows the frame's notifications. The pane and the sub map are told apart by window
  // identifier.
  frame->Hide(Bstr(u"TarkelFunction").Get());
  EXPECT_FALSE(IsChecked(kDisplay));
  EXPECT_TRUE(IsChecked(kSubMap));
  frame->Hide(Bstr(u"TarkelSubMap").Get());
  EXPECT_FALSE(IsChecked(kSubMap));
}

TEST_F(ControlerTest, WithoutAnInstallationFolderAPaneButtonOpensNothing) {
  folder->folder = "";
  Toggle(kEnvironment);
  // The click has already checked the button before the command arrives, so the panel has to take
  // the check back when there is no page to open.
  EXPECT_FALSE(IsChecked(kEnvironment));
  EXPECT_THAT(Commands(), IsEmpty());
}

TEST_F(ControlerTest, SubMapAndPrintButtonsAndThePrintBroadcast) {
  Toggle(kSubMap);
  Toggle(kSubMap);
  Toggle(kPrint);
  EXPECT_THAT(Commands(), ElementsAre("Show(\"TarkelSubMap\")", "Hide(\"TarkelSubMap\")", "ShowPrintDialog(-1)",
                                      "put_PrintingMode(-1)"));
  EXPECT_TRUE(IsChecked(kPrint));
  frame->ClearCalls();
  // The test calls the frame directly here, so the first command recorded below is its own call
  // and not one made by the panel.
  frame->ShowPrintDialog(VARIANT_FALSE);
  EXPECT_FALSE(IsChecked(kPrint));
  EXPECT_THAT(Commands(), ElementsAre("ShowPrintDialog(0)", "put_PrintingMode(0)"));
  frame->ClearCalls();
  Toggle(kPrint);  // unchecked by the click: nothing
  Toggle(kPrint);
  // Of the two clicks only the one that leaves the button checked sends commands, hence one pair
  // of calls and not two.
  EXPECT_THAT(Commands(), ElementsAre("ShowPrintDialog(-1)", "put_PrintingMode(-1)"));
}

// Each row pairs a login state with a click. A request goes out only when the click asks for the
// other state, with -1 for VARIANT_TRUE. In the third row ON is still checked afterwards, because
// nothing in this test reports the login as ended.
TEST_F(ControlerTest, TheOnlineSwitchAsksOnlyForAChangeOfLogin) {
  struct Case {
    bool online;
    int button;
    std::vector<std::string> commands;
    bool on_checked;
  };
  const Case cases[] = {
      {false, kOnline, {"RequestRivurudev(-1)"}, true},  // the click's own look until the login completes
      {true, kOnline, {}, true},
      {true, kOffline, {"RequestRivurudev(0)"}, true},
      {false, kOffline, {}, false},
  };
  for (const Case& c : cases) {
    login->online = c.online;
    const int other = c.button == kOnline ? kOffline : kOnline;
    SendMessageW(Item(c.button), BM_SETCHECK, BST_CHECKED, 0);
    // Leaves the other button showing the present login state. For an offline user clicking ON,
    // both buttons are therefore checked when the command arrives, as the click toggles only its
    // own button.
    SendMessageW(Item(other), BM_SETCHECK, c.button == kOnline ? !c.online : c.online, 0);
    frame->ClearCalls();
    Command(c.button);
    EXPECT_EQ(Commands(), c.commands) << c.online << " " << c.button;
    EXPECT_EQ(IsChecked(kOnline), c.on_checked) << c.online << " " << c.button;
  }
}

TEST_F(ControlerTest, LoginCompletionSetsTheSwitchOnlyWhileShown) {
  frame->CompletedRivurudev(VARIANT_TRUE);
  EXPECT_TRUE(IsChecked(kOnline));
  EXPECT_FALSE(IsChecked(kOffline));
  login->online = true;
  frame->Hide(Bstr(kWindowId).Get());
  frame->CompletedRivurudev(VARIANT_FALSE);
  // ON stays checked because a hidden panel ignores the broadcast. Had it been taken up, the value
  // false would have cleared it.
  EXPECT_TRUE(IsChecked(kOnline));
  // Shown again, the panel reads the status itself.
  login->online = false;
  frame->Show(Bstr(kWindowId).Get());
  EXPECT_FALSE(IsChecked(kOnline));
  EXPECT_TRUE(IsChecked(kOffline));
}

TEST_F(ControlerTest, ShowingReadsTheScaleAndLaysOutAgainWhenTheOwnerReopens) {
  main_map->scale = 3125;
  frame->Hide(Bstr(kWindowId).Get());
  frame->Show(Bstr(kWindowId).Get());
  // 6400000 halved eleven times is 3125, which puts the slider at 11.
  EXPECT_EQ(SliderPosition(), 11);
  // The owner reopening the panel: the steps run again once the posted
  // message arrives.
  main_map->scale = 6400000;
  SendMessageW(dialog, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
  // The scale changes between the message and the draining of the queue. Position 6, for 100000,
  // proves that it is read when the posted message runs; reading it at once would have given 0.
  main_map->scale = 100000;
  RunPosted();
  EXPECT_EQ(SliderPosition(), 6);
}

TEST_F(ControlerTest, DirectionButtonsMoveWhileHeldAndStopOnReleaseDisablingOrCaptureLoss) {
  const LPARAM inside = MAKELPARAM(2, 2), outside = MAKELPARAM(500, 500);
  SendMessageW(Item(kNorthEast), WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageW(Item(kNorthEast), WM_LBUTTONUP, 0, outside);
  // Angles count clockwise from north, so north-east is 45. The release lies outside the button
  // and still stops the move, and the loss of capture that goes with it must not add a second
  // stop.
  EXPECT_THAT(Commands(), ElementsAre("MoveMap(45, 30, 1)", "MoveMap(45, 30, 3)"));

  frame->ClearCalls();
  SendMessageW(Item(kWest), WM_LBUTTONDOWN, MK_LBUTTON, inside);
  EnableWindow(dialog, FALSE);  // as a modal box does
  EXPECT_FALSE(IsWindowEnabled(Item(kWest)));
  // A direction button sends a stop whenever it is disabled, moving or not. The others may
  // therefore add stops of their own, so the list is searched and not compared as a whole.
  EXPECT_THAT(Commands(), Contains("MoveMap(270, 30, 3)"));
  EnableWindow(dialog, TRUE);
  EXPECT_TRUE(IsWindowEnabled(Item(kWest)));

  frame->ClearCalls();
  SendMessageW(Item(kSouth), WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SetCapture(dialog);  // another window takes the capture
  // The button hears of the lost capture and stops once, without ever seeing a release of the
  // mouse button.
  EXPECT_THAT(Commands(), ElementsAre("MoveMap(180, 30, 1)", "MoveMap(180, 30, 3)"));
  // The capture is global to the thread and would otherwise stay with the dialog after this part.
  ReleaseCapture();
}

TEST_F(ControlerTest, TheBusyAnimationRunsOnlineWhileAnyLoadIsOutstanding) {
  SkinStatusPicture* picture = controler->online_switch().status_picture(kOnlineStatus);
  ASSERT_NE(picture, nullptr);
  login->online = true;
  // Hiding and showing makes the panel read the new login state. That checks ON, without which the
  // animation would not start.
  frame->Hide(Bstr(kWindowId).Get());
  frame->Show(Bstr(kWindowId).Get());
  const auto animating = [&] {
    // Whether the status picture's timer runs: stopping it says so, and it
    // is started again as it was.
    const bool running = KillTimer(picture->window(), SkinStatusPicture::kAnimationTimer);
    if (running)
      SetTimer(picture->window(), SkinStatusPicture::kAnimationTimer, SkinStatusPicture::kAnimationMilliseconds,
               nullptr);
    return running;
  };
  // Two starts and one end leave one load outstanding, so the animation has to go on until the
  // second end.
  controler->OnProcessRunning(1);
  controler->OnProcessRunning(1);
  controler->OnProcessRunning(0);
  EXPECT_TRUE(animating());
  EXPECT_EQ(controler->busy_count(), 1);
  controler->OnProcessRunning(0);
  EXPECT_FALSE(animating());
  EXPECT_EQ(picture->shown(), 2);  // back to ON's picture
  controler->OnProcessRunning(0);  // an unmatched end does not count below zero
  EXPECT_EQ(controler->busy_count(), 0);

  // Offline, loads count without animating.
  frame->CompletedRivurudev(VARIANT_FALSE);
  controler->OnProcessRunning(1);
  // The count still rises to 1, but StartAnimation on the switch does nothing while ON is
  // unchecked.
  EXPECT_FALSE(animating());
  EXPECT_EQ(controler->busy_count(), 1);
}

// The logout is broadcast while the panel is hidden and so passes it by, leaving the timer running
// with a load still outstanding. Showing the panel must then read the login state, stop the timer
// and put back the picture for an unchecked ON, which is number 1.
TEST_F(ControlerTest, ShowingOfflineStopsAnAnimationLeftRunningWhileHidden) {
  SkinStatusPicture* picture = controler->online_switch().status_picture(kOnlineStatus);
  login->online = true;
  frame->Hide(Bstr(kWindowId).Get());
  frame->Show(Bstr(kWindowId).Get());
  controler->OnProcessRunning(1);
  frame->Hide(Bstr(kWindowId).Get());
  login->online = false;
  frame->CompletedRivurudev(VARIANT_FALSE);  // unseen while hidden
  frame->Show(Bstr(kWindowId).Get());
  EXPECT_FALSE(KillTimer(picture->window(), SkinStatusPicture::kAnimationTimer));
  EXPECT_EQ(picture->shown(), 1);
}

TEST_F(ControlerTest, RestoringTheApplicationRestoresAMinimizedPanel) {
  frame->Minimize();
  EXPECT_TRUE(IsIconic(dialog));
  SendMessageW(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
  // Restoring the panel's own window is not enough: the panel has to pass the request on to the
  // frame as well.
  EXPECT_THAT(Commands(), Contains("Restore()"));
  EXPECT_FALSE(IsIconic(dialog));
}

// A frame whose Quit takes the panel down and lets go of it, as the real
// frame's shutdown does, while the panel's handler is still running.
class QuittingFrame : public FakeFrame {
 public:
  // The window goes first, then the site, then the frame's reference to the panel. All this
  // happens inside the panel's call to Quit, so the panel has to keep itself alive until its
  // handler has returned.
  HRESULT Quit() override {
    FakeFrame::Quit();
    Destroy(Bstr(kWindowId).Get());
    if (controler) controler->SetSite(nullptr);
    controler.Reset();
    return S_OK;
  }
  com::ComPtr<TarkelControlerWindow> controler;
};

// Runs the shutdown once from the quit button and once from WM_CLOSE, each with a fresh frame and
// panel, since the first run leaves nothing to use again.
TEST(ControlerQuit, QuitFromThePanelOutlivesTheFrameReleasingIt) {
  for (const bool by_close : {false, true}) {
    com::ComPtr<QuittingFrame> frame = com::Make<QuittingFrame>();
    frame->controler = com::Make<TarkelControlerWindow>();
    ASSERT_EQ(frame->controler->SetSite(frame->site()), S_OK);
    frame->Create(Bstr(kWindowId).Get(), 0);
    // The handle is copied now because the frame's pointer to the panel is null after Quit.
    const HWND dialog = frame->controler->dialog();
    ASSERT_TRUE(IsWindow(dialog));
    if (by_close)
      SendMessageW(dialog, WM_CLOSE, 0, 0);
    else
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kQuit, 0), static_cast<LPARAM>(GetDlgItem(dialog, kQuit)));
    EXPECT_THAT(frame->calls(), Contains("Quit()"));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(frame->controler, nullptr);
  }
}

TEST(ControlerToolTips, EveryControlButThePicturesHasItsText) {
  for (const ControlSpec& control : Controls()) {
    const bool picture = control.kind == ControlKind::kStatus || control.kind == ControlKind::kPicture;
    // Comparing the two truth values checks both directions: a picture must have no text, and any
    // other control must have one.
    EXPECT_EQ(ToolTipText(control.id) == nullptr, picture) << control.id;
  }
  // Wrapping the text in a string compares the characters; two bare pointers would compare
  // addresses.
  EXPECT_EQ(std::u16string(ToolTipText(kQuit)), u"アプリケーションを終了します");
}

}  // namespace
}  // namespace tarkel_controler
