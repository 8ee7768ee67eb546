// Dialog and menu resources registered in code, by module and id.
#include <user/menu.h>
#include <user/resources.h>

#include <map>
#include <mutex>
#include <utility>

namespace user {
namespace {

using Key = std::pair<HINSTANCE, WORD>;

// One mutex guards both maps, and callers copy out what they need before letting go of it.
struct Registry {
  std::mutex mutex;
  std::map<Key, DialogTemplate> dialogs;
  std::map<Key, std::vector<MenuResourceItem>> menus;
};

Registry& Resources() {
  static Registry* registry = new Registry;  // outlives modules unloading at exit
  return *registry;
}

// Accepts only ids passed as pointers: MAKEINTRESOURCE(101) is the pointer value 101 and gives
// 101, while a real string gives nothing and the lookup fails.
std::optional<WORD> IdOf(LPCSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return std::nullopt;
  return static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
}

// On failure the items appended so far stay in `menu`, and the caller must destroy it.
bool AppendItems(HMENU menu, const std::vector<MenuResourceItem>& items) {
  for (const MenuResourceItem& item : items) {
    if (!item.popup.empty()) {
      const HMENU popup = CreatePopupMenu();
      // The popup is filled before it is attached. Until then no menu owns it, so a failure must
      // destroy it here; once attached, it goes with its parent menu. Nested popups unwind the
      // same way, level by level.
      if (popup == 0 || !AppendItems(popup, item.popup) ||
          !AppendMenuW(menu, MF_POPUP, static_cast<UINT_PTR>(popup), item.text.c_str())) {
        DestroyMenu(popup);
        return false;
      }
    } else if (item.id == 0 && item.text.empty()) {
      // An entry with neither id, text nor popup stands for a separator.
      if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
    } else if (!AppendMenuW(menu, MF_STRING, item.id, item.text.c_str())) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RegisterDialogResource(HINSTANCE module, WORD id, DialogTemplate dialog) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  // Registering the same module and id again replaces the earlier template.
  registry.dialogs[{module, id}] = std::move(dialog);
}

// Returns a copy, which stays valid after the lock is released even if the entry is replaced
// meanwhile.
std::optional<DialogTemplate> FindDialogResource(HINSTANCE module, WORD id) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.dialogs.find({module, id});
  if (found == registry.dialogs.end()) return std::nullopt;
  return found->second;
}

void RegisterMenuResource(HINSTANCE module, WORD id, std::vector<MenuResourceItem> items) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  registry.menus[{module, id}] = std::move(items);
}

}  // namespace user

HWND CreateDialogParamW(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM init) {
  const std::optional<WORD> id = user::IdOf(name);
  const std::optional<DialogTemplate> dialog = id ? user::FindDialogResource(module, *id) : std::nullopt;
  if (!dialog) return 0;
  return CreateDialogIndirectParamW(module, *dialog, owner, procedure, init);
}

INT_PTR DialogBoxParamW(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM init) {
  const std::optional<WORD> id = user::IdOf(name);
  const std::optional<DialogTemplate> dialog = id ? user::FindDialogResource(module, *id) : std::nullopt;
  // Failure is -1 rather than 0, since a dialog procedure may end its dialog with 0 as a proper
  // result.
  if (!dialog) return -1;
  return DialogBoxIndirectParamW(module, *dialog, owner, procedure, init);
}

HMENU LoadMenuW(HINSTANCE module, LPCSTR name) {
  const std::optional<WORD> id = user::IdOf(name);
  if (!id) return 0;
  std::vector<MenuResourceItem> items;
  {
    user::Registry& registry = user::Resources();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.menus.find({module, *id});
    if (found == registry.menus.end()) return 0;
    // Copied so that the menu is built without holding the registry's lock.
    items = found->second;
  }
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return 0;
  if (!user::AppendItems(menu, items)) {
    // Takes the popups already attached with it, so a half-built menu leaves nothing behind.
    DestroyMenu(menu);
    return 0;
  }
  return menu;
}
