// Skinned controls over the built-in BUTTON and STATIC windows of a dialog
// that reflects their notifications: clicks, check flags and pictures.
#include "control_support.h"
#include "mask_support.h"

#include <skin_window/skin_button.h>
#include <skin_window/skin_picture_list.h>
#include <skin_window/skin_toggle_button.h>

#include <com/activation.h>
#include <gdi/gdi.h>
#include <user/controls.h>
#include <user/presenter.h>
#include <user/user.h>
#include <zn_testing/temp_root.h>

#include <fstream>
#include <functional>

namespace skin_window_test {
namespace {

using automation::Bstr;

// Each colour stands for one picture. SetUp makes a solid 40 by 20 bitmap in each colour and gives
// the states of a control different bitmaps, so a single pixel read inside a control tells which
// state it is drawing. The values are 0xRRGGBB, not the 0xBBGGRR order of a COLORREF.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                   kMagenta = 0xFF00FF;

// The layout gives only the left and top, so the size has to come from the pictures: an item at
// (10, 10) ends up as (10, 10) .. (50, 30). `pictures` is inserted as raw XML and must be well
// formed.
std::string Control(const std::string& id, int left, int top, const std::string& pictures) {
  return "<ObjectItem><ObjectID>" + id + "</ObjectID><Layout>" + Abs("LeftPos", left) + Abs("TopPos", top) +
         "</Layout>" + pictures + "</ObjectItem>";
}
// `source` is a bare file name because the bitmaps lie in the same folder as skin.xml. The picture
// list uses this too, with Parts0 and Parts2 as the state.
std::string Button(const char* state, const char* source) {
  return "<" + std::string(state) + "><Image><Source>" + source + "</Source></Image></" + state + ">";
}

// The dialog's commands.
std::vector<std::pair<WPARAM, LPARAM>> commands;
LRESULT DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // Recorded before the reflection, which can return early once a control has handled its own
  // notification.
  if (message == WM_COMMAND) commands.emplace_back(wparam, lparam);
  if (user::ReflectNotification(window, message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

struct SkinControlTest : ::testing::Test {
  zn_testing::TempDir dir;
  com::ComPtr<ITarkelSkin> skin;
  HWND dialog = 0;
  // These are counted objects, held here by plain pointers and not deleted by the fixture. They
  // must not be used after TearDown has taken them out of the skin.
  skin_window::SkinButton* button = new skin_window::SkinButton;
  skin_window::SkinCheckButton* check = new skin_window::SkinCheckButton;
  skin_window::SkinPictureList* list = new skin_window::SkinPictureList;
  skin_window::SkinToggleButton* toggle = new skin_window::SkinToggleButton;
  skin_window::SkinToggleButton* plain_toggle = new skin_window::SkinToggleButton;

  void SetUp() override {
    // The list is a global because the window procedure has no fixture to reach, so it would
    // otherwise carry over from the test before.
    commands.clear();
    for (const auto& [name, colour] : {std::pair{"red", "ff/00/00"},
                                       {"green", "00/ff/00"},
                                       {"blue", "00/00/ff"},
                                       {"yellow", "ff/ff/00"},
                                       {"cyan", "00/ff/ff"},
                                       {"magenta", "ff/00/ff"}}) {
      MakePicture(dir.path() / (std::string(name) + ".bmp"),
                  std::string("ppmmake rgb:") + colour + " 40 20 | ppmtobmp");
    }
    // What the items leave out matters as much as what they hold: Dlg.Check has no picture for the
    // disabled state, Dlg.Plain has none for hover or down, and Dlg.List skips Parts1. Adding one
    // of these would change what the fallback tests see.
    const std::string skin_xml =
        "<Skin><ObjectItem><ObjectID>Dlg</ObjectID><Layout>" + Abs("LeftPos", 0) + Abs("TopPos", 0) +
        Abs("RightPos", 300) + Abs("BottomPos", 200) + "</Layout>" +
        Control("Dlg.Ok", 10, 10,
                "<Button>" + Button("ButtonUp", "red.bmp") + Button("ButtonDown", "blue.bmp") +
                    Button("ButtonHover", "green.bmp") + "</Button>") +
        Control("Dlg.Check", 10, 50,
                "<Button>" + Button("ButtonUp", "red.bmp") + Button("ButtonDown", "blue.bmp") +
                    Button("ButtonHover", "green.bmp") + Button("ButtonFocus", "yellow.bmp") + "</Button>") +
        Control("Dlg.Max", 100, 10,
                "<Button>" + Button("ButtonUp", "red.bmp") + Button("ButtonDown", "blue.bmp") +
                    Button("ButtonHover", "green.bmp") + Button("ButtonUpInvert", "yellow.bmp") +
                    Button("ButtonDownInvert", "cyan.bmp") + Button("ButtonHoverInvert", "magenta.bmp") + "</Button>") +
        Control("Dlg.Plain", 100, 50,
                "<Button>" + Button("ButtonUp", "red.bmp") + Button("ButtonUpInvert", "yellow.bmp") + "</Button>") +
        Control("Dlg.List", 10, 100,
                "<PictureList>" + Button("Parts0", "red.bmp") + Button("Parts2", "yellow.bmp") + "</PictureList>") +
        "</ObjectItem></Skin>";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load reads it.
    std::ofstream(dir.path() / "skin.xml") << skin_xml;

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &clsid), S_OK);
    ASSERT_EQ(com::CreateInstance(clsid, &skin), S_OK);
    const std::pair<skin_window::SkinControl*, const char16_t*> controls[] = {{button, u"Dlg.Ok"},
                                                                              {check, u"Dlg.Check"},
                                                                              {list, u"Dlg.List"},
                                                                              {toggle, u"Dlg.Max"},
                                                                              {plain_toggle, u"Dlg.Plain"}};
    // The controls join the skin under their ids before the skin file is loaded and before they
    // have windows; Subclass attaches the windows further down.
    for (const auto& [control, id] : controls) {
      control->SetObjectID(Bstr(id).Get());
      ASSERT_EQ(control->SetSkin(skin.Get()), S_OK);
    }
    ASSERT_EQ(skin->Load(Bstr::FromUtf8((dir.path() / "skin.xml").string()).Get()), S_OK);

    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &DialogProcedure;
    info.lpszClassName = u"SkinControlTest";
    RegisterClassExW(&info);
    // A popup without a border has its client origin at its window origin, so dialog point (20,
    // 20) is screen point (120, 120). Move and Mouse rely on this position of (100, 100).
    dialog = CreateWindowExW(0, u"SkinControlTest", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0, nullptr);
    // The 5 by 5 size is only a placeholder until the skin's Resize lays the children out. The id
    // passed as the menu handle comes back in the low word of WM_COMMAND.
    const auto child = [&](const char16_t* cls, DWORD style, int id) {
      return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 5, 5, dialog, static_cast<HMENU>(id), 0,
                             nullptr);
    };
    // The push button is made by the toolkit's own button class.
    ASSERT_TRUE(skin_window::RegisterSkinButtonClass(0));
    ASSERT_TRUE(button->Subclass(child(skin_window::kSkinButtonClass, BS_OWNERDRAW, 1001)));
    // BS_AUTOCHECKBOX makes the built-in button flip its own check flag on a click, so the skinned
    // control must not flip it a second time.
    ASSERT_TRUE(check->Subclass(child(WC_BUTTON, BS_AUTOCHECKBOX | BS_PUSHLIKE, 1002)));
    ASSERT_TRUE(list->Subclass(child(WC_STATIC, SS_LEFT, 1003)));
    ASSERT_TRUE(skin_window::RegisterSkinToggleButtonClass(0));
    // An owner-drawn button keeps no check flag in Windows, so the latched state read through
    // BM_GETCHECK has to come from the toggle itself.
    ASSERT_TRUE(toggle->Subclass(child(skin_window::kSkinToggleButtonClass, BS_OWNERDRAW, 1000)));
    ASSERT_TRUE(plain_toggle->Subclass(child(skin_window::kSkinToggleButtonClass, BS_OWNERDRAW, 1004)));
    RECT client{0, 0, 300, 200};
    // This is the same 300 by 200 that the skin states for Dlg, so the items keep the positions
    // written in the XML.
    ASSERT_EQ(skin->Resize(Bstr(u"Dlg").Get(), &client), S_OK);
    Drain();
  }
  void TearDown() override {
    // The windows go first, while the control objects attached to them still exist to receive the
    // messages of destruction. The class can be unregistered only once no window uses it.
    DestroyWindow(dialog);
    // Leaving the skin releases each control's last reference.
    for (skin_window::SkinControl* control :
         std::initializer_list<skin_window::SkinControl*>{button, check, list, toggle, plain_toggle}) {
      control->SetSkin(nullptr);
    }
    UnregisterClassW(u"SkinControlTest", 0);
  }

  // A press and a release at dialog points, the mouse moving there first.
  // Each event is routed once the ones before it were handled (and the
  // capture taken or given up).
  void Click(POINT down, POINT up) {
    Move(down);
    Mouse(true, down);
    Move(up);
    Mouse(false, up);
  }
  void Move(POINT at) {
    user::InjectMouseMove({100 + at.x, 100 + at.y});
    Drain();
  }
  void Mouse(bool down, POINT at) {
    user::InjectMouseButton(user::MouseButton::kLeft, down, {100 + at.x, 100 + at.y});
    Drain();
  }
};

TEST_F(SkinControlTest, OneClickInsideGivesOneCommand) {
  RECT rect{};
  ASSERT_EQ(button->GetRect(&rect), S_OK);
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}), std::vector<LONG>({10, 10, 50, 30}));
  Click({20, 20}, {21, 20});
  // BN_CLICKED is 0, so the whole WPARAM of a click equals the control's id. Comparing the full
  // list also catches a doubled command.
  EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>{{1001, static_cast<LPARAM>(button->window())}}));

  // Released outside: no command, and the capture is gone.
  commands.clear();
  // (200, 150) lies in none of the five controls, so no other control can add a command here.
  Click({20, 20}, {200, 150});
  EXPECT_TRUE(commands.empty());
  EXPECT_NE(GetCapture(), button->window());
}

TEST_F(SkinControlTest, ButtonDrawsTheDownPictureWhilePressedInside) {
  Move({20, 20});
  Mouse(true, {20, 20});
  UpdateWindow(dialog);
  // The pointer is also over the button, so blue shows that the down picture takes precedence over
  // the green hover one.
  EXPECT_EQ(Pixel(dialog, 20, 20), kBlue);
  Mouse(false, {20, 20});
  // Without moving away, the released button would still be hovered and show green instead of red.
  Move({150, 80});
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 20, 20), kRed);
}

TEST_F(SkinControlTest, CheckButtonTogglesOncePerClick) {
  const HWND window = check->window();
  Click({20, 60}, {20, 60});
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click({20, 60}, {20, 60});
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // This is the count and value form of the constructor: two equal entries, one for each click.
  EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>(2, {1002, static_cast<LPARAM>(window)})));

  // Checked and not hovered, it shows its Focus picture.
  Move({150, 80});
  // Any nonzero value counts as checked: 5 goes in and BST_CHECKED, which is 1, is read back.
  SendMessageW(window, BM_SETCHECK, 5, 0);
  Drain();
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 20, 60), kYellow);
}

TEST_F(SkinControlTest, DisabledCheckButtonShowsUpWithoutADisablePicture) {
  Move({20, 60});
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 20, 60), kGreen);  // hovered
  EnableWindow(check->window(), FALSE);
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 20, 60), kRed);
  // The pointer is still over the button, but no new move is injected, so nothing sets the hover
  // state again.
  EnableWindow(check->window(), TRUE);
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 20, 60), kRed);  // the hover state went with the disabling
}

TEST_F(SkinControlTest, PictureListShowsTheSelectedPicture) {
  // The index is the number in the element's name, not its place in the file: 2 selects Parts2,
  // although it is the second picture listed.
  EXPECT_EQ(list->SelectPicture(2), S_OK);
  EXPECT_EQ(Pixel(dialog, 20, 110), kYellow);
  EXPECT_EQ(list->SelectPicture(0), S_OK);
  EXPECT_EQ(Pixel(dialog, 20, 110), kRed);
  EXPECT_EQ(list->SelectPicture(13), E_INVALIDARG);
}

TEST_F(SkinControlTest, ToggleLatchesOncePerClickAndShowsTheInvertedPictures) {
  const HWND window = toggle->window();
  // The inner lambda copies the message, its parameter and the window, because it runs long after
  // this call has returned.
  const auto send = [&](UINT message, WPARAM wparam) { return [=] { SendMessageW(window, message, wparam, 0); }; };
  struct Step {
    const char* what;
    std::function<void()> act;
    uint32_t colour;  // at the toggle's (110, 20)
    LRESULT check;
    // A running total since the start of the test, not the number added by this step.
    size_t commands;
  };
  // The steps build on each other: each starts with the latch, pointer and button state left by
  // the one before, so they can't be reordered or run alone.
  const Step steps[] = {
      {"hovered",
       [&] {
         Move({110, 20});
       },
       kGreen, BST_UNCHECKED, 0},
      {"pressed",
       [&] {
         Mouse(true, {110, 20});
       },
       kBlue, BST_UNCHECKED, 0},
      {"released inside",
       [&] {
         // The latch changes on the release, not on the press. The pointer is still inside, so the
         // inverted hover picture shows rather than the inverted up one.
         Mouse(false, {111, 20});
       },
       kMagenta, BST_CHECKED, 1},
      {"left",
       [&] {
         Move({250, 150});
       },
       kYellow, BST_CHECKED, 1},
      {"pressed again",
       [&] {
         Move({110, 20});
         Mouse(true, {110, 20});
       },
       kCyan, BST_CHECKED, 1},
      {"dragged out",
       [&] {
         // The press is still held, but outside the toggle it draws as up again. The latch stays
         // set, and the release that follows there neither clears it nor sends a command.
         Move({250, 150});
       },
       kYellow, BST_CHECKED, 1},
      {"released outside",
       [&] {
         Mouse(false, {250, 150});
       },
       kYellow, BST_CHECKED, 1},
      {"unchecked by message", send(BM_SETCHECK, 0), kRed, BST_UNCHECKED, 1},
      {"checked by message", send(BM_SETCHECK, 1), kYellow, BST_CHECKED, 1},
      // The button's own pushed state stays unset, so it never adds a click.
      {"clicked with the pushed state asked for",
       [&] {
         SendMessageW(window, BM_SETSTATE, TRUE, 0);
         // The step before left the toggle checked, so this one click clears it and raises the
         // total from 1 to 2.
         Click({110, 20}, {110, 20});
       },
       kGreen, BST_UNCHECKED, 2},
      {"disabled while latched",
       [&] {
         // Setting the check by message sends no command, so the total stays at 2. The pointer is
         // still over the toggle, yet once disabled it shows the inverted up picture instead of
         // the hover one.
         SendMessageW(window, BM_SETCHECK, 1, 0);
         EnableWindow(window, FALSE);
       },
       kYellow, BST_CHECKED, 2},
  };
  for (const Step& step : steps) {
    // Queued input is handled first and the repaint forced after it, so the pixel shows the state
    // the step ended in.
    step.act();
    Drain();
    UpdateWindow(dialog);
    EXPECT_EQ(Pixel(dialog, 110, 20), step.colour) << step.what;
    EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), step.check) << step.what;
    EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>(step.commands, {1000, static_cast<LPARAM>(window)})))
        << step.what;
  }
}

TEST_F(SkinControlTest, ToggleHoverPicturesFallBackToUp) {
  Move({110, 60});
  UpdateWindow(dialog);
  EXPECT_EQ(Pixel(dialog, 110, 60), kRed);
  // The pointer is still over the toggle, so yellow shows that a missing inverted hover picture
  // falls back to the inverted up picture, not to the plain red one.
  SendMessageW(plain_toggle->window(), BM_SETCHECK, 1, 0);
  EXPECT_EQ(Pixel(dialog, 110, 60), kYellow);
}

}  // namespace
}  // namespace skin_window_test
