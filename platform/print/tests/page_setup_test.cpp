// The page-setup dialog without a screen: the default printer's blocks, the
// caller's template found by module and id, the hook's messages, and what
// OK and Cancel hand back.
#include <print/page_setup.h>

#include <kernel/local_memory.h>
#include <user/controls.h>
#include <user/queue.h>
#include <user/resources.h>
#include <user/window.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr HINSTANCE kModule = 0x7A11;
constexpr WORD kTemplateId = 1546;
constexpr int kOwnEdit = 214;

// A caller's template: the margin edits, the orientation buttons, one edit
// of its own, OK and Cancel (no paper list).
DialogTemplate OwnTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | DS_MODALFRAME;
  dialog.cx = 200;
  dialog.cy = 100;
  const auto item = [](const char16_t* cls, int id, DWORD style, short y) {
    return DialogItem{cls, u"", id, WS_VISIBLE | style, 0, 10, y, 60, 12};
  };
  dialog.items = {item(WC_EDIT, edt_left, ES_NUMBER, 0),
                  item(WC_EDIT, edt_top, ES_NUMBER, 12),
                  item(WC_EDIT, edt_right, ES_NUMBER, 24),
                  item(WC_EDIT, edt_bottom, ES_NUMBER, 36),
                  item(WC_BUTTON, rad_portrait, BS_AUTORADIOBUTTON, 48),
                  item(WC_BUTTON, rad_landscape, BS_AUTORADIOBUTTON, 60),
                  item(WC_EDIT, kOwnEdit, 0, 72),
                  item(WC_BUTTON, IDOK, BS_DEFPUSHBUTTON, 84),
                  item(WC_BUTTON, IDCANCEL, 0, 84)};
  return dialog;
}

struct HookCall {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<HookCall> g_calls;
std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> g_hook_body;

UINT_PTR RecordingHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG || message == WM_COMMAND) g_calls.push_back({message, wparam, lparam});
  return g_hook_body ? g_hook_body(dialog, message, wparam, lparam) : 0;
}

class PageSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user::RegisterDialogResource(kModule, kTemplateId, OwnTemplate());
    g_calls.clear();
    g_hook_body = nullptr;
    setup_.lStructSize = sizeof setup_;
    setup_.Flags = PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGESETUPTEMPLATE;
    setup_.hInstance = kModule;
    setup_.lpfnPageSetupHook = RecordingHook;
    setup_.lpPageSetupTemplateName = MAKEINTRESOURCE(kTemplateId);
  }
  void TearDown() override {
    GlobalFree(setup_.hDevMode);
    GlobalFree(setup_.hDevNames);
  }
  DEVMODEW Mode() const {
    const DEVMODEW mode = *static_cast<const DEVMODEW*>(GlobalLock(setup_.hDevMode));
    GlobalUnlock(setup_.hDevMode);
    return mode;
  }
  PAGESETUPDLGW setup_{};
};

TEST_F(PageSetupTest, ReturnDefaultGivesTheDefaultPrintersBlocksWithoutADialog) {
  setup_.Flags = PSD_RETURNDEFAULT;
  ASSERT_TRUE(PageSetupDlgW(&setup_));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(print::ReadDevNames(setup_.hDevNames).device, print::DefaultPrinterName());
  EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(setup_.ptPaperSize.x, 21000);  // hundredths of millimetres
  EXPECT_EQ(setup_.ptPaperSize.y, 29700);

  // Blocks already given are refused, not overwritten.
  const HGLOBAL names = setup_.hDevNames;
  EXPECT_FALSE(PageSetupDlgW(&setup_));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
  EXPECT_EQ(setup_.hDevNames, names);
}

TEST_F(PageSetupTest, TheHookSeesTheDialogAndOkHandsBackItsMargins) {
  g_hook_body = [this](HWND dialog, UINT message, WPARAM, LPARAM lparam) -> UINT_PTR {
    if (message == WM_INITDIALOG) {
      EXPECT_EQ(reinterpret_cast<PAGESETUPDLGW*>(lparam), &setup_);
      // The dialog filled its own controls before the hook runs.
      EXPECT_EQ(GetDlgItemInt(dialog, edt_left, nullptr, FALSE), 25u);
      EXPECT_EQ(IsDlgButtonChecked(dialog, rad_portrait), static_cast<UINT>(BST_CHECKED));
      SetDlgItemInt(dialog, edt_left, 30, FALSE);
      SetDlgItemInt(dialog, edt_right, 10, FALSE);
      SetDlgItemTextW(dialog, kOwnEdit, u"見出し");
      CheckDlgButton(dialog, rad_portrait, BST_UNCHECKED);
      CheckDlgButton(dialog, rad_landscape, BST_CHECKED);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    if (message == WM_COMMAND) {
      char16_t text[32] = {};
      GetDlgItemTextW(dialog, kOwnEdit, text, 32);
      EXPECT_EQ(std::u16string(text), u"見出し");
    }
    return 0;
  };
  ASSERT_TRUE(PageSetupDlgW(&setup_));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(g_calls[1].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(LOWORD(g_calls[1].wparam), IDOK);
  EXPECT_EQ(setup_.rtMargin.left, 3000);
  EXPECT_EQ(setup_.rtMargin.right, 1000);
  EXPECT_EQ(setup_.rtMargin.top, 2500);
  EXPECT_EQ(setup_.rtMargin.bottom, 2500);
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(setup_.ptPaperSize.x, 29700);
  EXPECT_EQ(print::ReadDevNames(setup_.hDevNames).device, print::DefaultPrinterName());
}

TEST_F(PageSetupTest, AHookThatHandlesOkKeepsTheDialogOpenAndCancelChangesNothing) {
  setup_.Flags |= PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
  setup_.rtMargin = RECT{1000, 1000, 1000, 1000};  // one inch: 25 mm in the edits
  g_hook_body = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> UINT_PTR {
    if (message == WM_INITDIALOG) {
      EXPECT_EQ(GetDlgItemInt(dialog, edt_top, nullptr, FALSE), 25u);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return 1;  // handled: the dialog must not end on this OK
    }
    return 0;
  };
  EXPECT_FALSE(PageSetupDlgW(&setup_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(LOWORD(g_calls[2].wparam), IDCANCEL);
  EXPECT_EQ(setup_.rtMargin.left, 1000);
  EXPECT_EQ(setup_.hDevMode, nullptr);
}

TEST_F(PageSetupTest, ErrorsAreToldByCommDlgExtendedError) {
  struct Case {
    const char* what;
    std::function<void(PAGESETUPDLGW&)> change;
    DWORD error;
  } cases[] = {
      {"wrong size", [](PAGESETUPDLGW& s) { s.lStructSize = 4; }, CDERR_STRUCTSIZE},
      {"unknown template", [](PAGESETUPDLGW& s) { s.lpPageSetupTemplateName = MAKEINTRESOURCE(999); },
       CDERR_FINDRESFAILURE},
      {"another module", [](PAGESETUPDLGW& s) { s.hInstance = kModule + 1; }, CDERR_FINDRESFAILURE},
  };
  for (const Case& c : cases) {
    PAGESETUPDLGW setup = setup_;
    c.change(setup);
    EXPECT_FALSE(PageSetupDlgW(&setup)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
