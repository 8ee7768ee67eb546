/*
 * Extends the page setup dialog with six edits for printed texts, each with a button that opens a
 * menu of specifiers to append. SetHookSettings must supply the settings on the dialog's own
 * thread first, as the state is per thread and the hook does nothing without it. Opening the
 * dialog copies the settings into the controls, and OK copies the texts back; the margins are only
 * displayed here, not read back. The hook returns 0 throughout, which leaves the default handling
 * of each message in place.
 */
#include "page_setup_hook.h"

#include <print/page_setup.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/menu.h>
#include <user/resources.h>
#include <user/window.h>

#include <array>
#include <string>

#include "print_resources.h"
#include "specifiers.h"

namespace tarkel_print {
namespace {

thread_local PrintSettings* g_settings = nullptr;
thread_local int g_menu_edit = 0;  // the edit whose specifier menu is open

// The button of each edit has the edit's identifier plus one, so 215 opens the menu for edit 214.
// No edit may therefore be numbered directly after another.
constexpr std::array<int, kTextCount> kEdits = {214, 218, 222, 216, 220, 224};  // by PrintText
// Ordered by menu command, counted from kScaleCommand: kScaleCommand + 2 appends %l. A new entry
// also widens the range of commands the hook accepts.
constexpr std::array<std::u16string_view, 5> kAppended = {u"%s", u"%c", u"%l", u"%d", u"%t"};
constexpr size_t kMenuText = 79;

std::u16string ItemText(HWND dialog, int id) {
  char16_t text[kMaxPrintText + 1] = {};
  GetDlgItemTextW(dialog, id, text, static_cast<int>(std::size(text)));
  return text;
}

// A margin of zero or less is shown as 25, which also keeps negative values out of the unsigned
// conversion.
UINT MarginShown(int mm) { return mm > 0 ? static_cast<UINT>(mm) : 25u; }

// A copy of the first pop-up of menu 207 at the button's top-left corner;
// the chosen command goes to the dialog.
void ShowSpecifierMenu(HWND dialog, int button) {
  const HMENU loaded = LoadMenuW(PrintModule(), MAKEINTRESOURCE(kSpecifierMenu));
  const HMENU source = GetSubMenu(loaded, 0);
  const HMENU popup = CreatePopupMenu();
  for (int i = 0; i < GetMenuItemCount(source); ++i) {
    char16_t text[kMenuText + 1] = {};
    GetMenuStringW(source, static_cast<UINT>(i), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    const UINT command = GetMenuItemID(source, i);
    // GetMenuItemID gives 0 for a separator, so a real command cannot use that number.
    if (command == 0)
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(popup, MF_STRING, command, text);
  }
  RECT place{};
  GetWindowRect(GetDlgItem(dialog, button), &place);
  // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND to the dialog, not as the result of
  // this call.
  TrackPopupMenuEx(popup, TPM_RIGHTBUTTON, place.left, place.top, dialog, nullptr);
  DestroyMenu(popup);
  DestroyMenu(loaded);
}

// Appends the command's specifier to the edit whose menu was open, when the
// text stays within the printed length; otherwise the text is left alone.
void AppendSpecifier(HWND dialog, UINT command) {
  if (g_menu_edit == 0) return;
  std::u16string text = ItemText(dialog, g_menu_edit);
  // The subtraction stays in range only because the hook checks the command against the table's
  // size first.
  const std::u16string_view specifier = kAppended[command - kScaleCommand];
  if (text.size() + specifier.size() > kMaxPrintText) return;
  text += specifier;
  SetDlgItemTextW(dialog, g_menu_edit, text.c_str());
}

}  // namespace

int EditOf(PrintText text) { return kEdits[text]; }

void SetHookSettings(PrintSettings* settings) { g_settings = settings; }

UINT_PTR PageSetupHook(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (g_settings == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    for (int text = 0; text < kTextCount; ++text) {
      SendDlgItemMessageW(dialog, kEdits[text], EM_SETLIMITTEXT, kMaxPrintText, 0);
      SetDlgItemTextW(dialog, kEdits[text], g_settings->texts[text].c_str());
    }
    SetDlgItemInt(dialog, edt_left, MarginShown(g_settings->margin_left), FALSE);
    SetDlgItemInt(dialog, edt_right, MarginShown(g_settings->margin_right), FALSE);
    SetDlgItemInt(dialog, edt_top, MarginShown(g_settings->margin_top), FALSE);
    SetDlgItemInt(dialog, edt_bottom, MarginShown(g_settings->margin_bottom), FALSE);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const UINT id = LOWORD(wparam);
  if (id == IDOK) {
    // Texts reach the settings only on OK, so cancelling leaves the previous ones unchanged.
    for (int text = 0; text < kTextCount; ++text) g_settings->texts[text] = ItemText(dialog, kEdits[text]);
  } else if (id >= kScaleCommand && id < kScaleCommand + kAppended.size()) {
    AppendSpecifier(dialog, id);
  } else {
    for (int edit : kEdits) {
      if (static_cast<int>(id) != edit + 1) continue;
      // Remembered before the menu opens, because the command that follows names the specifier but
      // not the edit it is for.
      g_menu_edit = edit;
      ShowSpecifierMenu(dialog, static_cast<int>(id));
    }
  }
  return 0;
}

}  // namespace tarkel_print
