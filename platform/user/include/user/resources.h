// Dialog and menu resources. A module writes its templates in code and
// registers them under its instance handle and a resource id when it loads;
// whatever takes a template by instance and id (the dialog functions below,
// LoadMenu, the page-setup dialog's custom template) finds them here.
// Registering an id again replaces the earlier template.
#pragma once

#include <gdi/resource.h>
#include <user/dialog.h>

#include <optional>
#include <string>
#include <vector>

// One item of a menu resource: a command (id 0 and no text: a separator)
// or, with `popup` items, a pop-up menu.
struct MenuResourceItem {
  std::u16string text;
  UINT id = 0;
  std::vector<MenuResourceItem> popup;
};

namespace user {

void RegisterDialogResource(HINSTANCE module, WORD id, DialogTemplate dialog);
std::optional<DialogTemplate> FindDialogResource(HINSTANCE module, WORD id);
void RegisterMenuResource(HINSTANCE module, WORD id, std::vector<MenuResourceItem> items);

}  // namespace user

// The dialog resource `name` (an integer id) of `module`; 0 (or -1 for
// DialogBoxParam) when it has none.
HWND CreateDialogParamW(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM init);
INT_PTR DialogBoxParamW(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM init);
// A new menu bar holding the menu resource's items (pop-ups as submenus);
// 0 when the module has no such menu. The caller destroys it.
HMENU LoadMenuW(HINSTANCE module, LPCSTR name);
