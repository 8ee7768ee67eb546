// What a menu holds. The table of handles is shared by all threads; a
// menu's items are used by one thread at a time.
#pragma once

#include <user/menu.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace user {

struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = MFS_ENABLED;
  UINT id = 0;
  HMENU submenu = 0;
  ULONG_PTR data = 0;
  std::u16string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// The menu of a live handle, or null.
std::shared_ptr<Menu> MenuOf(HMENU menu);
// The item `item` names (MF_BYPOSITION in `flags`, else a command searched
// in submenus too), or null.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags);

}  // namespace user
