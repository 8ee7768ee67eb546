// The page-setup dialog: a modal dialog of our own over the printers and
// paper sizes of this module, with the caller's template and hook.
#include <print/page_setup.h>

#include <kernel/local_memory.h>
#include <user/controls.h>
#include <user/message_ids.h>
#include <user/resources.h>
#include <user/window.h>

#include <algorithm>
#include <optional>
#include <string>

namespace print {
namespace {

// One value per thread. PageSetupDlgW clears it on entry and failures set it, so it tells of the
// thread's latest call and stays 0 after Cancel.
thread_local DWORD g_last_error = 0;

constexpr int kDefaultMarginMm = 25;
constexpr int kPrinterList = 1139;  // in the printer choice
// In the order of Choice::margins_mm and of RECT's fields; the index is what ties an edit to its
// margin.
constexpr int kMarginEdits[4] = {edt_left, edt_top, edt_right, edt_bottom};

// What the dialog edits until OK writes it back.
struct Choice {
  // The caller's structure, not owned. ReturnDefault leaves it null, as no dialog procedure runs
  // there.
  PAGESETUPDLGW* setup = nullptr;
  std::u16string printer;
  short paper = DMPAPER_A4;
  short orientation = DMORIENT_PORTRAIT;
  int margins_mm[4] = {kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm};  // l, t, r, b
};

// Anything without this flag counts as hundredths of millimetres, and the flag wins when both
// units are set.
bool InInches(DWORD flags) { return (flags & PSD_INTHOUSANDTHSOFINCHES) != 0; }

// Millimetres to the caller's unit and back, rounded to the nearest.
LONG ToUnits(int mm, DWORD flags) {
  // A millimetre is 10000 / 254 thousandths of an inch, and 127 is half the divisor for rounding:
  // 25 mm gives 250127 / 254 = 984. The LL makes the product 64 bits wide.
  return InInches(flags) ? static_cast<LONG>((mm * 10000LL + 127) / 254) : static_cast<LONG>(mm) * 100;
}
int ToMm(LONG units, DWORD flags) {
  // Negative margins count as 0. The wide type keeps value * 254 from overflowing. 984 thousandths
  // give 254936 / 10000 = 25 again; 2550 hundredths give 2600 / 100 = 26.
  const long long value = std::max<LONG>(units, 0);
  return static_cast<int>(InInches(flags) ? (value * 254 + 5000) / 10000 : (value + 50) / 100);
}

// The printer's paper `id`; nothing when the printer does not take it.
std::optional<PaperSize> PaperOf(const std::u16string& printer, short id) {
  for (const PaperSize& paper : PaperSizes(printer))
    if (paper.id == id) return paper;
  return std::nullopt;
}

// A paper the printer takes: `id`, else the printer's default.
short TakenPaper(const std::u16string& printer, short id) { return PaperOf(printer, id) ? id : DefaultPaper(printer); }

// Landscape swaps the sides, so A4 in hundredths of millimetres becomes 29700 by 21000. A paper
// the printer does not take leaves the caller's size as it was.
void SetPaperSize(PAGESETUPDLGW* setup, const Choice& choice) {
  const std::optional<PaperSize> paper = PaperOf(choice.printer, choice.paper);
  if (!paper) return;
  const bool landscape = choice.orientation == DMORIENT_LANDSCAPE;
  setup->ptPaperSize.x = ToUnits(landscape ? paper->height_mm : paper->width_mm, setup->Flags);
  setup->ptPaperSize.y = ToUnits(landscape ? paper->width_mm : paper->height_mm, setup->Flags);
}

// The printer, paper and orientation the caller's blocks hold; the default
// printer's where they hold none.
void ReadBlocks(const PAGESETUPDLGW& setup, Choice* choice) {
  // The printer has to be settled first, because both the default paper and the check of the
  // DEVMODE's paper depend on it. A block without readable names gives an empty device and so the
  // default printer.
  if (setup.hDevNames != nullptr) choice->printer = ReadDevNames(setup.hDevNames).device;
  if (choice->printer.empty()) choice->printer = DefaultPrinterName();
  choice->paper = DefaultPaper(choice->printer);
  const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(setup.hDevMode));
  if (mode == nullptr) return;
  // A block shorter than the structure is not read, which leaves the default paper and portrait.
  if (GlobalSize(setup.hDevMode) >= sizeof(DEVMODEW)) {
    // dmFields says which members hold a value; the others are ignored.
    if (mode->dmFields & DM_PAPERSIZE) choice->paper = TakenPaper(choice->printer, mode->dmPaperSize);
    if (mode->dmFields & DM_ORIENTATION)
      choice->orientation = mode->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }
  GlobalUnlock(setup.hDevMode);
}

// Replaces the caller's blocks when they are missing or name another
// printer, then writes the paper and orientation into the DEVMODE.
bool WriteBlocks(PAGESETUPDLGW* setup, const Choice& choice) {
  // Compares the names instead of noting a change in the dialog, so a call without a dialog takes
  // the same path.
  const bool same_printer = setup->hDevNames != nullptr && ReadDevNames(setup->hDevNames).device == choice.printer;
  // A new printer gets a new DEVMODE even when the old one is large enough, so settings made for
  // another printer are not carried over.
  if (!same_printer || setup->hDevMode == nullptr || GlobalSize(setup->hDevMode) < sizeof(DEVMODEW)) {
    const HGLOBAL mode = NewDevMode(choice.printer);
    // When just the DEVMODE is unusable the caller's DEVNAMES stays, and with it the output it
    // names.
    const HGLOBAL names =
        same_printer ? setup->hDevNames : NewDevNames(choice.printer, choice.printer == DefaultPrinterName());
    // Both new blocks exist before an old one is freed, so a failure here leaves the caller's
    // handles valid. names may be the caller's own block, which must then not be freed, here or
    // below.
    if (mode == nullptr || names == nullptr) {
      GlobalFree(mode);
      if (names != setup->hDevNames) GlobalFree(names);
      return false;
    }
    GlobalFree(setup->hDevMode);
    if (names != setup->hDevNames) GlobalFree(setup->hDevNames);
    setup->hDevMode = mode;
    setup->hDevNames = names;
  }
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(setup->hDevMode));
  if (mode == nullptr) return false;
  // Adds to the flags, so other settings already in the block, such as the print quality, stay in
  // force.
  mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  mode->dmPaperSize = choice.paper;
  mode->dmOrientation = choice.orientation;
  GlobalUnlock(setup->hDevMode);
  SetPaperSize(setup, choice);
  return true;
}

DialogItem Item(const char16_t* class_name, const char16_t* text, int id, DWORD style, short x, short y, short cx,
                short cy) {
  return DialogItem{class_name, text, id, WS_VISIBLE | style, 0, x, y, cx, cy};
}

DialogTemplate BuiltInTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  dialog.cx = 240;
  dialog.cy = 180;
  dialog.title = u"ページ設定";
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // ES_NUMBER keeps typing to digits, which suits margins in whole millimetres without a sign.
  const DWORD edit = WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
  // The order of the items matters: it is the Tab order, and the & letter of a label moves the
  // focus to the control after it. Labels and frames have id 0, as no code looks them up.
  dialog.items = {
      Item(WC_BUTTON, u"用紙", 0, BS_GROUPBOX, 7, 7, 226, 50),
      Item(WC_STATIC, u"サイズ(&Z):", 0, SS_LEFT, 14, 21, 50, 10),
      Item(WC_COMBOBOX, u"", cmb_paper, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 19, 155, 14),
      Item(WC_STATIC, u"給紙方法(&S):", 0, SS_LEFT, 14, 38, 50, 10),
      Item(WC_COMBOBOX, u"", cmb_source, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 36, 155, 14),
      Item(WC_BUTTON, u"印刷の向き", 0, BS_GROUPBOX, 7, 62, 80, 50),
      Item(WC_BUTTON, u"縦(&O)", rad_portrait, BS_AUTORADIOBUTTON | WS_TABSTOP, 14, 76, 60, 12),
      Item(WC_BUTTON, u"横(&A)", rad_landscape, BS_AUTORADIOBUTTON, 14, 92, 60, 12),
      Item(WC_BUTTON, u"余白（ミリ）", 0, BS_GROUPBOX, 93, 62, 140, 50),
      Item(WC_STATIC, u"左(&L):", 0, SS_LEFT, 100, 76, 25, 10),
      Item(WC_EDIT, u"", edt_left, edit, 127, 74, 30, 12),
      Item(WC_STATIC, u"右(&R):", 0, SS_LEFT, 165, 76, 25, 10),
      Item(WC_EDIT, u"", edt_right, edit, 192, 74, 30, 12),
      Item(WC_STATIC, u"上(&T):", 0, SS_LEFT, 100, 94, 25, 10),
      Item(WC_EDIT, u"", edt_top, edit, 127, 92, 30, 12),
      Item(WC_STATIC, u"下(&B):", 0, SS_LEFT, 165, 94, 25, 10),
      Item(WC_EDIT, u"", edt_bottom, edit, 192, 92, 30, 12),
      Item(WC_BUTTON, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 71, 159, 50, 14),
      Item(WC_BUTTON, u"キャンセル", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 127, 159, 50, 14),
      Item(WC_BUTTON, u"プリンタ(&P)...", psd_printer_button, BS_PUSHBUTTON | WS_TABSTOP, 183, 159, 50, 14),
  };
  return dialog;
}

DialogTemplate PrinterChoiceTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  dialog.cx = 200;
  dialog.cy = 60;
  dialog.title = u"プリンタの設定";
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  dialog.items = {
      Item(WC_STATIC, u"プリンタ名(&N):", 0, SS_LEFT, 7, 9, 50, 10),
      Item(WC_COMBOBOX, u"", kPrinterList, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 7, 133, 14),
      Item(WC_BUTTON, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 87, 39, 50, 14),
      Item(WC_BUTTON, u"キャンセル", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 143, 39, 50, 14),
  };
  return dialog;
}

// Fills a drop-down list and selects the entry `selected` (none when absent).
void FillList(HWND dialog, int id, const std::vector<std::u16string>& texts, const std::u16string& selected) {
  // A caller's template may lack the control; the list is then skipped.
  if (GetDlgItem(dialog, id) == 0) return;
  // The paper list is filled again after each visit to the printer choice, so the old entries must
  // go first.
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  for (const std::u16string& text : texts)
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  const auto at = std::find(texts.begin(), texts.end(), selected);
  // The position in texts serves as the list index, which holds while the list keeps the order of
  // adding; the built-in lists therefore have no CBS_SORT. An index of -1 clears the selection.
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, at == texts.end() ? static_cast<WPARAM>(-1) : at - texts.begin(), 0);
}

std::u16string SelectedText(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return {};
  const LRESULT length = SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // CB_GETLBTEXTLEN does not count the ending zero that CB_GETLBTEXT writes, so the buffer has one
  // character more and is cut back afterwards.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// lparam points to a string of the page-setup procedure, which waits for this modal dialog, so the
// pointer stays valid. It holds the current printer on entry and changes on OK alone.
INT_PTR PrinterChoiceProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* printer = reinterpret_cast<std::u16string*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      FillList(dialog, kPrinterList, PrinterNames(), *reinterpret_cast<std::u16string*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        const std::u16string chosen = SelectedText(dialog, kPrinterList);
        // OK with nothing selected keeps the printer that was passed in.
        if (!chosen.empty()) *printer = chosen;
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}

// Shows the choice; the paper list is the chosen printer's, and a paper it
// does not take gives way to its default.
void ShowChoice(HWND dialog, Choice* choice_in_out) {
  Choice& choice = *choice_in_out;
  // Corrected in the choice itself and not just on screen, so that OK finds a paper this printer
  // takes.
  choice.paper = TakenPaper(choice.printer, choice.paper);
  std::vector<std::u16string> papers;
  std::u16string paper_name;
  for (const PaperSize& paper : PaperSizes(choice.printer)) {
    papers.push_back(paper.name);
    if (paper.id == choice.paper) paper_name = paper.name;
  }
  FillList(dialog, cmb_paper, papers, paper_name);
  // A single fixed entry; ReadControls does not read it back.
  FillList(dialog, cmb_source, {u"自動選択"}, u"自動選択");
  CheckDlgButton(dialog, rad_portrait, choice.orientation == DMORIENT_PORTRAIT ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, rad_landscape, choice.orientation == DMORIENT_LANDSCAPE ? BST_CHECKED : BST_UNCHECKED);
}

// Takes what the dialog's controls show into the choice; a control the
// template lacks leaves its value as it was.
void ReadControls(HWND dialog, Choice* choice) {
  // The name is looked up among the papers of choice->printer, so this must run while that is
  // still the printer whose papers the list shows. An empty or unknown name keeps the paper.
  const std::u16string paper_name = SelectedText(dialog, cmb_paper);
  for (const PaperSize& paper : PaperSizes(choice->printer))
    if (paper_name == paper.name) choice->paper = paper.id;
  if (GetDlgItem(dialog, rad_landscape) != 0)
    choice->orientation = IsDlgButtonChecked(dialog, rad_landscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  for (int i = 0; i < 4; ++i) {
    if (GetDlgItem(dialog, kMarginEdits[i]) == 0) continue;
    BOOL translated = FALSE;
    // An edit left empty does not translate and keeps the former margin. The cap of 10000 mm keeps
    // the value far inside the range of LONG after conversion, at most 1000000 hundredths.
    const UINT value = GetDlgItemInt(dialog, kMarginEdits[i], &translated, FALSE);
    if (translated) choice->margins_mm[i] = static_cast<int>(std::min<UINT>(value, 10000));
  }
}

bool FinishOk(HWND dialog, Choice* choice) {
  ReadControls(dialog, choice);
  PAGESETUPDLGW* setup = choice->setup;
  // The margins are written after the blocks, so a failure leaves the caller's rtMargin untouched.
  if (!WriteBlocks(setup, *choice)) return false;
  setup->rtMargin = RECT{ToUnits(choice->margins_mm[0], setup->Flags), ToUnits(choice->margins_mm[1], setup->Flags),
                         ToUnits(choice->margins_mm[2], setup->Flags), ToUnits(choice->margins_mm[3], setup->Flags)};
  return true;
}

INT_PTR PageSetupProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // The pointer to the choice is stored before the controls are filled, because filling them can
  // send messages back to this procedure.
  if (message == WM_INITDIALOG) {
    choice = reinterpret_cast<Choice*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    ShowChoice(dialog, choice);
    // Set here and not in ShowChoice, so that choosing a printer leaves the edits as they are.
    for (int i = 0; i < 4; ++i) SetDlgItemInt(dialog, kMarginEdits[i], static_cast<UINT>(choice->margins_mm[i]), FALSE);
    // The hook gets the caller's structure in place of the internal choice, and its answer is
    // ignored for this one message.
    PAGESETUPDLGW* setup = choice->setup;
    if ((setup->Flags & PSD_ENABLEPAGESETUPHOOK) && setup->lpfnPageSetupHook)
      setup->lpfnPageSetupHook(dialog, message, wparam, reinterpret_cast<LPARAM>(setup));
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no choice and get the default handling, without
  // the hook.
  if (choice == nullptr) return FALSE;
  PAGESETUPDLGW* setup = choice->setup;
  // This covers OK and Cancel too: a hook that answers non-zero for them stops the write-back and
  // the closing, and has to end the dialog itself.
  if ((setup->Flags & PSD_ENABLEPAGESETUPHOOK) && setup->lpfnPageSetupHook &&
      setup->lpfnPageSetupHook(dialog, message, wparam, lparam) != 0)
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      if (FinishOk(dialog, choice)) {
        EndDialog(dialog, IDOK);
      } else {
        g_last_error = CDERR_DIALOGFAILURE;
        // IDABORT makes PageSetupDlgW answer FALSE like Cancel does, but with the error set.
        EndDialog(dialog, IDABORT);
      }
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case psd_printer_button: {
      // Saves the edits so far, and reads the paper against the old printer's list before the
      // printer can change.
      ReadControls(dialog, choice);
      // The choice dialog works on a copy, which is taken over on OK alone.
      std::u16string printer = choice->printer;
      if (DialogBoxIndirectParamW(0, PrinterChoiceTemplate(), dialog, PrinterChoiceProcedure,
                                  reinterpret_cast<LPARAM>(&printer)) == IDOK)
        choice->printer = printer;
      ShowChoice(dialog, choice);
      return TRUE;
    }
    default: return FALSE;
  }
}

// With both handles null WriteBlocks always makes new blocks, so nothing of the caller's is freed.
// The margins are not touched on this path.
BOOL ReturnDefault(PAGESETUPDLGW* setup) {
  if (setup->hDevMode != nullptr || setup->hDevNames != nullptr) {
    g_last_error = PDERR_RETDEFFAILURE;
    return FALSE;
  }
  const std::u16string printer = DefaultPrinterName();
  if (printer.empty()) {
    g_last_error = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  Choice choice;
  choice.printer = printer;
  choice.paper = DefaultPaper(printer);
  if (!WriteBlocks(setup, choice)) {
    g_last_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace print

BOOL PageSetupDlgW(PAGESETUPDLGW* setup) {
  using namespace print;
  g_last_error = 0;
  if (setup == nullptr || setup->lStructSize != sizeof(PAGESETUPDLGW)) {
    g_last_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (setup->Flags & PSD_RETURNDEFAULT) return ReturnDefault(setup);

  DialogTemplate dialog = BuiltInTemplate();
  if (setup->Flags & PSD_ENABLEPAGESETUPTEMPLATE) {
    const LPCSTR name = setup->lpPageSetupTemplateName;
    std::optional<DialogTemplate> own;
    // Only number ids are looked up; a null or text name ends in CDERR_FINDRESFAILURE.
    if (name != nullptr && IS_INTRESOURCE(name))
      own = user::FindDialogResource(setup->hInstance, static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
    if (!own) {
      g_last_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    dialog = std::move(*own);
  }

  // Lives on this stack frame while the dialog procedure uses it by pointer, which works because
  // the modal call returns after the dialog has ended.
  Choice choice;
  choice.setup = setup;
  ReadBlocks(*setup, &choice);
  // Converted to whole millimetres for the edits: 1000 thousandths of an inch become 25 mm and
  // come back as 984 after OK.
  if (setup->Flags & PSD_MARGINS) {
    const RECT& m = setup->rtMargin;
    choice.margins_mm[0] = ToMm(m.left, setup->Flags);
    choice.margins_mm[1] = ToMm(m.top, setup->Flags);
    choice.margins_mm[2] = ToMm(m.right, setup->Flags);
    choice.margins_mm[3] = ToMm(m.bottom, setup->Flags);
  }
  const INT_PTR result = DialogBoxIndirectParamW(setup->hInstance, dialog, setup->hwndOwner, PageSetupProcedure,
                                                 reinterpret_cast<LPARAM>(&choice));
  // -1 means that the dialog could not be shown. After IDABORT the procedure has already set the
  // error.
  if (result == -1) g_last_error = CDERR_DIALOGFAILURE;
  return result == IDOK;
}

DWORD CommDlgExtendedError() { return print::g_last_error; }
