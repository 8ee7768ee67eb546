// The page-setup dialog without a screen: the default printer's blocks, the
// caller's template found by module and id, the hook's messages, and what
// OK and Cancel hand back.
#include <print/page_setup.h>

#include <kernel/local_memory.h>
#include <user/controls.h>
#include <user/input.h>
#include <user/queue.h>
#include <user/resources.h>
#include <user/window.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// These tests run the page-setup dialog to its end with no user. The dialog calls RecordingHook,
// which notes the messages of interest and passes each one to the body that a test stored in
// g_hook_body. That body changes controls and posts the OK or Cancel that ends the dialog's loop,
// after which the test checks the PAGESETUPDLGW it passed in. The recorded calls and the hook body
// are globals, so SetUp clears them before each test.
constexpr HINSTANCE kModule = 0x7A11;
constexpr WORD kTemplateId = 1546;
// An id for a control that belongs to the caller alone.
constexpr int kOwnEdit = 214;

// A caller's template: the margin edits, the orientation buttons, one edit
// of its own, OK and Cancel (no paper list).
DialogTemplate OwnTemplate() {
  // The ids are what matter here. OK and Cancel even share one place, since the tests send
  // commands and do not click.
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
// The setup structure takes a plain function pointer, which cannot capture; the captures live in
// this object instead.
std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> g_hook_body;

UINT_PTR RecordingHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Other messages reach the body without being recorded, so the call counts in the tests cover
  // these two alone.
  if (message == WM_INITDIALOG || message == WM_COMMAND) g_calls.push_back({message, wparam, lparam});
  return g_hook_body ? g_hook_body(dialog, message, wparam, lparam) : 0;
}

class PageSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user::RegisterDialogResource(kModule, kTemplateId, OwnTemplate());
    g_calls.clear();
    // An old body may hold references to locals of a test that has ended.
    g_hook_body = nullptr;
    setup_.lStructSize = sizeof setup_;
    setup_.Flags = PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGESETUPTEMPLATE;
    setup_.hInstance = kModule;
    setup_.lpfnPageSetupHook = RecordingHook;
    setup_.lpPageSetupTemplateName = MAKEINTRESOURCE(kTemplateId);
  }
  void TearDown() override {
    // The blocks handed back belong to the caller, which is this fixture.
    GlobalFree(setup_.hDevMode);
    GlobalFree(setup_.hDevNames);
  }
  DEVMODEW Mode() const {
    // Copied while locked, so the result stays valid after the unlock. Needs a block in hDevMode.
    const DEVMODEW mode = *static_cast<const DEVMODEW*>(GlobalLock(setup_.hDevMode));
    GlobalUnlock(setup_.hDevMode);
    return mode;
  }
  PAGESETUPDLGW setup_{};
};

TEST_F(PageSetupTest, ReturnDefaultGivesTheDefaultPrintersBlocksWithoutADialog) {
  // Replaces the fixture's flags, so neither the hook nor the template is in play.
  setup_.Flags = PSD_RETURNDEFAULT;
  ASSERT_TRUE(PageSetupDlgW(&setup_));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(print::ReadDevNames(setup_.hDevNames).device, print::DefaultPrinterName());
  EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(setup_.ptPaperSize.x, 21000);  // hundredths of millimetres
  EXPECT_EQ(setup_.ptPaperSize.y, 29700);

  // Blocks already given are refused, not overwritten.
  const HGLOBAL names = setup_.hDevNames;
  // The structure still carries the blocks from the first call, which is what makes this one fail.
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
      // Posted, not sent: the OK waits in the queue until the dialog has finished starting up and
      // its own loop picks it up.
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    if (message == WM_COMMAND) {
      char16_t text[32] = {};
      // The caller's own edit must still be readable while OK is being handled, since this is
      // where a program would collect it.
      GetDlgItemTextW(dialog, kOwnEdit, text, 32);
      EXPECT_EQ(std::u16string(text), u"見出し");
    }
    return 0;
  };
  ASSERT_TRUE(PageSetupDlgW(&setup_));
  // Exactly the start and the OK: filling the controls from the hook must not show up as further
  // commands.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(g_calls[1].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(LOWORD(g_calls[1].wparam), IDOK);
  // The edits hold millimetres and the result hundredths, so 30 becomes 3000; the untouched top
  // and bottom keep 25, or 2500.
  EXPECT_EQ(setup_.rtMargin.left, 3000);
  EXPECT_EQ(setup_.rtMargin.right, 1000);
  EXPECT_EQ(setup_.rtMargin.top, 2500);
  EXPECT_EQ(setup_.rtMargin.bottom, 2500);
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
  // Landscape swaps the sides of A4, so the width is now 297 mm.
  EXPECT_EQ(setup_.ptPaperSize.x, 29700);
  EXPECT_EQ(print::ReadDevNames(setup_.hDevNames).device, print::DefaultPrinterName());
}

TEST_F(PageSetupTest, AHookThatHandlesOkKeepsTheDialogOpenAndCancelChangesNothing) {
  setup_.Flags |= PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
  setup_.rtMargin = RECT{1000, 1000, 1000, 1000};  // one inch: 25 mm in the edits
  g_hook_body = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> UINT_PTR {
    if (message == WM_INITDIALOG) {
      // One inch is 25.4 mm, shown as a whole 25.
      EXPECT_EQ(GetDlgItemInt(dialog, edt_top, nullptr, FALSE), 25u);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
      // Queued behind the OK being handled, so it arrives only if the dialog is still open.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return 1;  // handled: the dialog must not end on this OK
    }
    return 0;
  };
  EXPECT_FALSE(PageSetupDlgW(&setup_));
  // Cancelling also returns false, and the zero code is what tells it from a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(LOWORD(g_calls[2].wparam), IDCANCEL);
  // Margins written back from the edits would have come out near 984, as 25 mm is 0.984 inch; 1000
  // shows that they were left alone.
  EXPECT_EQ(setup_.rtMargin.left, 1000);
  EXPECT_EQ(setup_.hDevMode, nullptr);
}

// A system with one printer of its own, which takes two papers and starts
// with the second.
class LabelPrinterSystem : public print::SystemPrinters {
 public:
  static constexpr char16_t kName[] = u"ラベル";
  // Neither the first entry nor A4, so finding it selected shows that the printer's own default
  // was used.
  static constexpr short kPostcard = 43;
  std::vector<std::u16string> Names() override { return {kName}; }
  // With no system default, DefaultPrinterName falls back to the PDF printer, and the dialog opens
  // on that one.
  std::u16string DefaultName() override { return {}; }
  std::vector<print::PaperSize> Papers(const std::u16string& printer) override {
    if (printer != kName) return {};
    return {{DMPAPER_A5, u"A5", 148, 210}, {kPostcard, u"はがき", 100, 148}};
  }
  short DefaultPaper(const std::u16string& printer) override { return printer == kName ? kPostcard : 0; }
};

std::vector<std::u16string> ListTexts(HWND dialog, int id) {
  std::vector<std::u16string> texts;
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The reported length leaves out the closing zero, which CB_GETLBTEXT writes into the string's
    // own terminator.
    std::u16string text(static_cast<size_t>(SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, i, 0)), u'\0');
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    texts.push_back(text);
  }
  return texts;
}

std::u16string Selected(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative and means that nothing is selected.
  return at < 0 ? std::u16string() : ListTexts(dialog, id)[static_cast<size_t>(at)];
}

TEST_F(PageSetupTest, ThePaperListFollowsTheChosenPrinter) {
  LabelPrinterSystem system;
  // From here the choice holds two printers, this one and PDF, whatever the machine has installed.
  print::SetSystemPrintersForTesting(&system);
  // Private messages that act as the steps of the script: each is handled by the hook when a
  // message loop reaches it.
  constexpr UINT kChoosePrinter = WM_APP + 1;
  constexpr UINT kChosen = WM_APP + 2;
  std::vector<std::vector<std::u16string>> lists;
  std::vector<std::u16string> selected;
  // The built-in template, which has the paper list and the printer button.
  setup_.Flags = PSD_ENABLEPAGESETUPHOOK;
  g_hook_body = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> UINT_PTR {
    const auto note = [&] {
      lists.push_back(ListTexts(dialog, cmb_paper));
      selected.push_back(Selected(dialog, cmb_paper));
    };
    if (message == WM_INITDIALOG) {
      note();
      // The printer button opens the printer choice, whose loop then takes
      // the next message: the label printer is picked there.
      PostMessageW(dialog, WM_COMMAND, psd_printer_button, 0);
      // Must follow the button command. The choice opened by that command runs its own loop, and
      // this message is waiting for it there.
      PostMessageW(dialog, kChoosePrinter, 0, 0);
    } else if (message == kChoosePrinter) {
      // The message is addressed to the page-setup dialog, but the window in front is now the
      // printer choice.
      const HWND choice = GetActiveWindow();
      EXPECT_NE(choice, dialog);
      // Starting at -1 searches the list from its beginning.
      const LRESULT label = SendDlgItemMessageW(choice, 1139, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(LabelPrinterSystem::kName));
      EXPECT_NE(label, CB_ERR);
      SendDlgItemMessageW(choice, 1139, CB_SETCURSEL, static_cast<WPARAM>(label), 0);
      // Sent, so the choice has dealt with OK before the next step is queued and note() reads the
      // paper list again.
      SendMessageW(choice, WM_COMMAND, IDOK, 0);
      PostMessageW(dialog, kChosen, 0, 0);
    } else if (message == kChosen) {
      note();
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    return 0;
  };
  ASSERT_TRUE(PageSetupDlgW(&setup_));
  print::SetSystemPrintersForTesting(nullptr);

  // The PDF printer's own list, then the label printer's, which starts at
  // its default paper.
  ASSERT_EQ(lists.size(), 2u);
  // The seven sizes of OwnPaperSizes, with A4 selected because the PDF printer has no driver
  // default.
  EXPECT_EQ(lists[0].size(), 7u);
  EXPECT_EQ(selected[0], u"A4");
  EXPECT_EQ(lists[1], (std::vector<std::u16string>{u"A5", u"はがき"}));
  EXPECT_EQ(selected[1], u"はがき");
  EXPECT_EQ(print::ReadDevNames(setup_.hDevNames).device, LabelPrinterSystem::kName);
  EXPECT_EQ(Mode().dmPaperSize, LabelPrinterSystem::kPostcard);
  // 100 by 148 mm in hundredths, so the size follows the newly selected paper.
  EXPECT_EQ(setup_.ptPaperSize.x, 10000);
  EXPECT_EQ(setup_.ptPaperSize.y, 14800);
}

TEST_F(PageSetupTest, ErrorsAreToldByCommDlgExtendedError) {
  // Each case changes one field of a valid setup, so the error can come from that field alone. The
  // last two show that a template is looked up by both id and module.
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
    // A fresh copy, so one case's change does not carry over into the next.
    PAGESETUPDLGW setup = setup_;
    c.change(setup);
    EXPECT_FALSE(PageSetupDlgW(&setup)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  // Each failure must come before a dialog exists, so the hook sees nothing.
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
