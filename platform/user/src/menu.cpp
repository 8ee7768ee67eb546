// Menus and their items, kept in a process-wide table of handles.
#include <base/no_destructor.h>
#include <kernel/error.h>
#include <user/menu.h>

#include "menu_impl.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace user {
namespace {

// Keeps menus as item lists behind integer handles and implements the calls that build, query,
// change and destroy them. A call turns its handle into a shared menu through MenuOf, picks an
// item by position or command through Find, then reads or edits it in place. FindItem serves calls
// that need the item itself, while Find is used directly where the holding menu matters. The lock
// guards the table, not the items, and MenuOf takes it, so it must not be held when calling MenuOf
// or Find.
struct Menus {
  std::mutex lock;
  std::map<HMENU, std::shared_ptr<Menu>> by_handle;
  HMENU next = 0x10000;
};

Menus& TheMenus() {
  static base::NoDestructor<Menus> menus;
  return *menus;
}

// The index of the item `item` names, searching submenus by command; the
// menu holding it goes to `holder`.
std::optional<size_t> Find(std::shared_ptr<Menu> menu, UINT item, bool by_position, std::shared_ptr<Menu>* holder) {
  if (by_position) {
    if (item >= menu->items.size()) return std::nullopt;
    *holder = menu;
    return item;
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& entry = menu->items[i];
    if (!entry.submenu && !(entry.type & MFT_SEPARATOR) && entry.id == item) {
      *holder = menu;
      return i;
    }
    // The walk is depth first, so a match inside this submenu wins over a later item of this menu.
    // A submenu whose handle is gone is passed over.
    if (entry.submenu)
      if (auto sub = MenuOf(entry.submenu))
        if (auto found = Find(sub, item, false, holder)) return found;
  }
  return std::nullopt;
}

// Applies the members `info` names to `entry`.
void Apply(MenuItem& entry, const MENUITEMINFOW& info) {
  if (info.fMask & (MIIM_FTYPE | MIIM_TYPE)) entry.type = info.fType;
  if (info.fMask & MIIM_STATE) entry.state = info.fState;
  if (info.fMask & MIIM_ID) entry.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) entry.submenu = info.hSubMenu;
  if (info.fMask & MIIM_DATA) entry.data = info.dwItemData;
  // MIIM_TYPE stands for type and text together, so it brings text too unless the type is a
  // separator. A null pointer then empties the text.
  const bool has_text = (info.fMask & MIIM_STRING) || ((info.fMask & MIIM_TYPE) && !(info.fType & MFT_SEPARATOR));
  if (has_text) entry.text = info.dwTypeData ? info.dwTypeData : u"";
}

UINT MfState(const MenuItem& entry) {
  return (entry.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (entry.type & MFT_SEPARATOR) |
         (entry.submenu ? MF_POPUP : 0);
}

bool ValidSize(UINT size) { return size == sizeof(MENUITEMINFOW); }

}  // namespace

std::shared_ptr<Menu> MenuOf(HMENU handle) {
  Menus& menus = TheMenus();
  // The lock covers the lookup; the returned pointer then keeps the menu alive even if DestroyMenu
  // drops the handle meanwhile.
  std::lock_guard guard(menus.lock);
  auto it = menus.by_handle.find(handle);
  return it == menus.by_handle.end() ? nullptr : it->second;
}

// The result points into the holder's vector, and the table keeps that menu alive after the local
// pointers go. Inserting, removing or destroying can invalidate it, so callers use it at once and
// do not store it.
MenuItem* FindItem(HMENU handle, UINT item, UINT flags) {
  auto menu = MenuOf(handle);
  if (!menu) return nullptr;
  std::shared_ptr<Menu> holder;
  auto index = Find(menu, item, flags & MF_BYPOSITION, &holder);
  return index ? &holder->items[*index] : nullptr;
}

}  // namespace user

using user::FindItem;
using user::MenuItem;
using user::MenuOf;

HMENU CreatePopupMenu() {
  user::Menus& menus = user::TheMenus();
  std::lock_guard guard(menus.lock);
  const HMENU handle = menus.next++;
  menus.by_handle[handle] = std::make_shared<user::Menu>();
  return handle;
}

BOOL DestroyMenu(HMENU handle) {
  std::shared_ptr<user::Menu> menu;
  {
    user::Menus& menus = user::TheMenus();
    std::lock_guard guard(menus.lock);
    auto it = menus.by_handle.find(handle);
    if (it == menus.by_handle.end()) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    menu = it->second;
    menus.by_handle.erase(it);
  }
  // Runs after the lock is released, since the recursive call locks the same non-recursive mutex.
  // This handle is already out of the table, so a submenu that leads back here finds nothing and
  // the recursion ends.
  for (const MenuItem& item : menu->items)
    if (item.submenu) DestroyMenu(item.submenu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return MenuOf(menu) != nullptr; }

BOOL InsertMenuItemW(HMENU handle, UINT item, BOOL by_position, const MENUITEMINFOW* info) {
  auto menu = MenuOf(handle);
  if (!menu || !info || !user::ValidSize(info->cbSize)) {
    SetLastError(menu ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem entry;
  user::Apply(entry, *info);
  std::shared_ptr<user::Menu> holder = menu;
  auto index = user::Find(menu, item, by_position, &holder);
  // Finding no place means append to the menu given, as with position 3 in a menu of three items
  // or an unknown command.
  if (!index) {
    holder = menu;
    index = menu->items.size();
  }
  holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(*index), entry);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | (flags & MF_POPUP ? MIIM_SUBMENU : 0);
  info.fType = flags & MF_SEPARATOR;
  info.fState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  // With MF_POPUP the id argument carries the submenu's handle, so it goes to hSubMenu and the
  // command id becomes 0.
  info.wID = flags & MF_POPUP ? 0 : static_cast<UINT>(id);
  info.hSubMenu = flags & MF_POPUP ? static_cast<HMENU>(id) : 0;
  info.dwTypeData = const_cast<char16_t*>(text);
  // The count as position puts the item at the end. For a dead handle the count is -1, but
  // InsertMenuItemW rejects the handle before using it.
  return InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, MENUITEMINFOW* info) {
  if (!info || !user::ValidSize(info->cbSize)) return FALSE;
  const MenuItem* entry = FindItem(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!entry) return FALSE;
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = entry->type;
  if (info->fMask & MIIM_STATE) info->fState = entry->state;
  if (info->fMask & MIIM_ID) info->wID = entry->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = entry->submenu;
  if (info->fMask & MIIM_DATA) info->dwItemData = entry->data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch counts the terminator. With cch 4 and the text Close, Clo and a null are written and cch
    // comes back as 5, the full length; a null buffer thus asks for the size. The test for zero
    // keeps cch - 1 from wrapping.
    if (info->dwTypeData && info->cch > 0) {
      const size_t copied = std::min<size_t>(info->cch - 1, entry->text.size());
      std::copy_n(entry->text.begin(), copied, info->dwTypeData);
      info->dwTypeData[copied] = 0;
    }
    info->cch = static_cast<UINT>(entry->text.size());
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info) {
  if (!info || !user::ValidSize(info->cbSize)) return FALSE;
  MenuItem* entry = FindItem(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!entry) return FALSE;
  user::Apply(*entry, *info);
  return TRUE;
}

// Takes the entry out but leaves its submenu in the table, so that handle stays usable until
// DestroyMenu ends it.
BOOL RemoveMenu(HMENU handle, UINT item, UINT flags) {
  auto menu = MenuOf(handle);
  if (!menu) return FALSE;
  std::shared_ptr<user::Menu> holder;
  auto index = user::Find(menu, item, flags & MF_BYPOSITION, &holder);
  if (!index) return FALSE;
  holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(*index));
  return TRUE;
}

int GetMenuItemCount(HMENU handle) {
  auto menu = MenuOf(handle);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  const MenuItem* entry = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return entry && !entry->submenu ? entry->id : static_cast<UINT>(-1);
}

HMENU GetSubMenu(HMENU menu, int position) {
  const MenuItem* entry = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return entry ? entry->submenu : 0;
}

int GetMenuStringW(HMENU menu, UINT item, char16_t* text, int count, UINT flags) {
  const MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return 0;
  if (!text || count <= 0) return static_cast<int>(entry->text.size());
  const size_t copied = std::min<size_t>(static_cast<size_t>(count) - 1, entry->text.size());
  std::copy_n(entry->text.begin(), copied, text);
  text[copied] = 0;
  return static_cast<int>(copied);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  const MenuItem* entry = FindItem(menu, item, flags);
  return entry ? user::MfState(*entry) : static_cast<UINT>(-1);
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return static_cast<DWORD>(-1);
  const DWORD previous = entry->state & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED has no bits, so flags without MF_GRAYED or MF_DISABLED enable the item.
  entry->state = (entry->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return static_cast<DWORD>(-1);
  const DWORD previous = entry->state & MF_CHECKED;
  entry->state = (entry->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags) {
  auto menu = MenuOf(handle);
  if (!menu) return FALSE;
  std::shared_ptr<user::Menu> holder;
  auto from = user::Find(menu, first, flags & MF_BYPOSITION, &holder);
  std::shared_ptr<user::Menu> other;
  auto to = user::Find(menu, last, flags & MF_BYPOSITION, &other);
  // Both ends must be in the same menu and in order for one index range to cover them; otherwise
  // the call fails before a mark changes.
  if (!from || !to || holder != other || *from > *to) return FALSE;
  bool found = false;
  for (size_t i = *from; i <= *to; ++i) {
    MenuItem& entry = holder->items[i];
    if (entry.submenu || (entry.type & MFT_SEPARATOR)) continue;
    // check is read like first and last, as a position or a command. With commands 10 to 12 and
    // check 11, the marks of 10 and 12 go and 11 gets one; if none matches, the range ends
    // unmarked and the result is FALSE.
    const bool chosen = flags & MF_BYPOSITION ? i == check : entry.id == check;
    entry.state &= ~MF_CHECKED;
    if (chosen) {
      entry.state |= MF_CHECKED;
      entry.type |= MFT_RADIOCHECK;
      found = true;
    }
  }
  return found ? TRUE : FALSE;
}
