/*
 * Builds the two dialog templates and the specifier menu in code and registers them under this
 * module's handle. The builders run once, inside the first PrintModule call, so a caller that
 * takes the handle from there can rely on the resources being present. The ids used here tie the
 * templates to the code that serves them: the system's page-setup dialog, the page-setup hook and
 * PrintProgressDialog.
 */
#include "print_resources.h"

#include <print/page_setup.h>
#include <user/controls.h>
#include <user/resources.h>

#include <mutex>

#include "page_setup_hook.h"

namespace tarkel_print {
namespace {

// Makes every control visible. Positions and sizes are in dialog units, which follow the dialog's
// font, so changing the font rescales the whole layout.
DialogItem Item(const char16_t* class_name, const char16_t* text, int id, DWORD style, short x, short y, short cx,
                short cy) {
  return DialogItem{class_name, text, id, WS_VISIBLE | style, 0, x, y, cx, cy};
}

// The system's page-setup code finds its controls by the cmb_, rad_, edt_ and psd_ ids, so these
// must be kept when the layout changes. The order of the items is the tab order. The paper, source
// and margin labels stand directly before their controls, because a label's mnemonic moves the
// focus to the control that follows it.
DialogTemplate PageSetupTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  dialog.cx = 272;
  dialog.cy = 236;
  dialog.title = u"Page Setup";
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // ES_NUMBER accepts typed digits only, so margins are entered as whole millimetres; the header
  // and footer edits go without it.
  const DWORD number = WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
  const DWORD text = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  dialog.items = {
      Item(WC_BUTTON, u"用紙", 0, BS_GROUPBOX, 7, 7, 258, 48),
      Item(WC_STATIC, u"サイズ(&Z):", 0, SS_LEFT, 14, 20, 50, 10),
      Item(WC_COMBOBOX, u"", cmb_paper, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 18, 188, 14),
      Item(WC_STATIC, u"給紙方法(&S):", 0, SS_LEFT, 14, 36, 50, 10),
      Item(WC_COMBOBOX, u"", cmb_source, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 34, 188, 14),
      Item(WC_BUTTON, u"印刷の向き", 0, BS_GROUPBOX, 7, 59, 80, 46),
      Item(WC_BUTTON, u"縦(&O)", rad_portrait, BS_AUTORADIOBUTTON | WS_TABSTOP, 14, 72, 60, 12),
      Item(WC_BUTTON, u"横(&A)", rad_landscape, BS_AUTORADIOBUTTON, 14, 87, 60, 12),
      Item(WC_BUTTON, u"余白（ミリ）", 0, BS_GROUPBOX, 93, 59, 172, 46),
      Item(WC_STATIC, u"左(&L):", 0, SS_LEFT, 100, 72, 28, 10),
      Item(WC_EDIT, u"", edt_left, number, 130, 70, 40, 12),
      Item(WC_STATIC, u"右(&R):", 0, SS_LEFT, 180, 72, 28, 10),
      Item(WC_EDIT, u"", edt_right, number, 210, 70, 40, 12),
      Item(WC_STATIC, u"上(&T):", 0, SS_LEFT, 100, 88, 28, 10),
      Item(WC_EDIT, u"", edt_top, number, 130, 86, 40, 12),
      Item(WC_STATIC, u"下(&B):", 0, SS_LEFT, 180, 88, 28, 10),
      Item(WC_EDIT, u"", edt_bottom, number, 210, 86, 40, 12),
      Item(WC_BUTTON, u"ヘッダー/フッター", 0, BS_GROUPBOX, 7, 109, 258, 96),
      Item(WC_STATIC, u"左 :", 0, SS_LEFT, 14, 122, 40, 10),
      Item(WC_STATIC, u"中央 :", 0, SS_LEFT, 14, 150, 40, 10),
      Item(WC_STATIC, u"右 :", 0, SS_LEFT, 14, 178, 40, 10),
      Item(WC_STATIC, u"ヘッダー(&H):", 0, SS_LEFT, 56, 122, 90, 10),
      Item(WC_STATIC, u"フッター(&F):", 0, SS_LEFT, 160, 122, 90, 10),
  };
  // Each text's edit and its "▼" button (the edit's id + 1), by row.
  const short rows[] = {132, 160, 188};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      // Left to right, row by row: the edits are 214 and 216, then 218 and 220, then 222 and 224,
      // and the odd ids between and after them are the buttons. Column 0 holds the headers, column
      // 1 the footers.
      const int edit = kHeaderLeftEdit + (row * 2 + column) * 2;
      const short x = column == 0 ? 56 : 160;
      dialog.items.push_back(Item(WC_EDIT, u"", edit, text, x, rows[row], 80, 12));
      // The button starts two units right of the 80-unit edit: 56 + 82 = 138, ending at 152, clear
      // of the footer column at 160.
      dialog.items.push_back(Item(WC_BUTTON, u"▼", edit + 1, BS_PUSHBUTTON | WS_TABSTOP, x + 82, rows[row], 14, 12));
    }
  }
  dialog.items.push_back(Item(WC_BUTTON, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 83, 214, 50, 14));
  dialog.items.push_back(Item(WC_BUTTON, u"キャンセル", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 139, 214, 50, 14));
  dialog.items.push_back(
      Item(WC_BUTTON, u"ﾌﾟﾘﾝﾀの設定(&P)...", psd_printer_button, BS_PUSHBUTTON | WS_TABSTOP, 195, 214, 70, 14));
  return dialog;
}

// The empty product, device and action labels are filled by PrintProgressDialog. There is no
// DS_CENTER because that class centres the window over its owner.
DialogTemplate ProgressTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  dialog.cx = 180;
  dialog.cy = 74;
  dialog.title = u"印刷中";
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // SS_NOPREFIX shows an '&' in a printer's name as it is, where a plain label would underline the
  // next letter.
  const DWORD label = SS_LEFT | SS_NOPREFIX;
  dialog.items = {
      Item(WC_STATIC, u"印刷中", 0, label, 7, 7, 30, 10),
      Item(WC_STATIC, u"", kProgressProduct, label, 40, 7, 133, 10),
      Item(WC_STATIC, u"を", 0, label, 7, 19, 30, 10),
      Item(WC_STATIC, u"", kProgressDevice, label, 40, 19, 133, 10),
      Item(WC_STATIC, u"", kProgressAction, label, 40, 31, 133, 10),
      Item(WC_STATIC, u"", kProgressNote, label, 7, 43, 166, 10),
      Item(WC_BUTTON, u"ｷｬﾝｾﾙ", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 55, 50, 14),
  };
  return dialog;
}

// One parent entry with the five specifiers beneath it. The command ids run on from kScaleCommand
// in this order, so %d is 32768 + 3 = 32771; moving an entry must not change its id.
std::vector<MenuResourceItem> SpecifierMenu() {
  return {MenuResourceItem{u"地図書式指定子",
                           0,
                           {
                               {u"スケール %s", kScaleCommand, {}},
                               {u"中心緯度経度 %c", kScaleCommand + 1, {}},
                               {u"地名 %l", kScaleCommand + 2, {}},
                               {u"日付 %d", kScaleCommand + 3, {}},
                               {u"時間 %t", kScaleCommand + 4, {}},
                           }}};
}

}  // namespace

HINSTANCE PrintModule() {
  // The static's initialiser runs once, even if threads arrive together. It takes PrintModule's
  // address to identify the module but must not call it, as that would enter the unfinished
  // initialisation again.
  static const HINSTANCE module = [] {
    const HINSTANCE found = ResourceModuleOf(reinterpret_cast<const void*>(&PrintModule));
    user::RegisterDialogResource(found, kPageSetupTemplate, PageSetupTemplate());
    user::RegisterDialogResource(found, kProgressDialog, ProgressTemplate());
    user::RegisterMenuResource(found, kSpecifierMenu, SpecifierMenu());
    return found;
  }();
  return module;
}

}  // namespace tarkel_print
