// The registry calls. An open key is a root and a path, not a pointer into
// memory: every call loads the hives it needs (parsed again only when their
// files changed), so it sees other processes' changes, and a key deleted
// elsewhere answers ERROR_KEY_DELETED.
#include <registry/registry.h>

#include "layers.h"

#include <base/handle_table.h>
#include <base/no_destructor.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace registry::detail {
namespace {

// What a handle stands for. Begin looks up `root` and `path` afresh for each call and tests
// `access`, the rights asked for when the handle was opened.
struct OpenKey {
  Root root;
  KeyPath path;
  REGSAM access;
};

// Begin tests rights by overlap, so a handle holding any one of these may delete keys.
constexpr REGSAM kAnyWriteRight = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

using KeyTable = base::HandleTable<OpenKey, HKEY>;

KeyTable& Table() {
  static base::NoDestructor<KeyTable> table;  // outlives static destructors
  return *table;
}

// The predefined keys are built here with an empty path and full access and are not in the table.
// Other handles go through the table, and nullopt becomes ERROR_INVALID_HANDLE in Begin.
std::optional<OpenKey> Resolve(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return OpenKey{Root::ClassesRoot, {}, KEY_ALL_ACCESS};
  if (key == HKEY_CURRENT_USER) return OpenKey{Root::CurrentUser, {}, KEY_ALL_ACCESS};
  if (key == HKEY_LOCAL_MACHINE) return OpenKey{Root::LocalMachine, {}, KEY_ALL_ACCESS};
  return Table().Find(key);
}

LONG AddKey(OpenKey key, HKEY* result) {
  *result = Table().Add(std::move(key));
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Everything a call needs about its key, loaded and checked.
struct Call {
  OpenKey key;
  Hives hives;
  std::vector<const Key*> view;  // empty: the key no longer exists
  RegistryLock lock;

  // Resolves the handle, checks that it holds one of `rights` (0: none
  // needed), loads the hives under the lock, and keeps holding it (for the
  // change and its commit) when `write`.
  LONG Begin(HKEY handle, REGSAM rights, bool write) {
    auto resolved = Resolve(handle);
    if (!resolved) return ERROR_INVALID_HANDLE;
    key = std::move(*resolved);
    // Tested before the lock is taken, so a call without the right fails without waiting or
    // reading a file.
    if (rights != 0 && (key.access & rights) == 0) return ERROR_ACCESS_DENIED;
    LONG rc = lock.Acquire(write ? RegistryLock::Mode::kWrite : RegistryLock::Mode::kRead);
    if (rc == ERROR_SUCCESS) rc = hives.Load(lock, key.root);
    // A reader needs the lock only while loading; the rest of its call works on what was loaded. A
    // writer keeps it until Commit, so no other process can change the hives between its checks
    // and its save.
    if (!write) lock.Release();
    if (rc != ERROR_SUCCESS) return rc;
    // Holds the key once for each layer that has it, in order of precedence. It is taken before
    // any change, so code that has modified the hives should not go back to it.
    view = hives.View(LayersOf(key.root, key.path));
    // A predefined key always exists, even before HKCR's Software\Classes does.
    return view.empty() && !key.path.empty() ? ERROR_KEY_DELETED : ERROR_SUCCESS;
  }

  // Call this only after Begin with `write` true, since otherwise the lock has already been
  // released. Changes made through `hives` need this step to be saved.
  LONG Commit() { return hives.SaveChanged(lock); }
};

// The key's subkeys (or values) merged over the view: sorted, one entry per
// name, the first layer's entry winning.
template <typename T>
std::map<std::string_view, const T*, NameLess> Merge(const std::vector<const Key*>& view,
                                                     std::map<std::string, T, NameLess> Key::*member) {
  // try_emplace leaves an existing entry alone, which is what lets the earlier layer win: with
  // Port in both layers the result has one Port, pointing at the first layer's item. Names and
  // items are borrowed from the keys in the view, so the map must not outlive the Call.
  std::map<std::string_view, const T*, NameLess> merged;
  for (const Key* key : view)
    for (const auto& [name, item] : key->*member) merged.try_emplace(name, &item);
  return merged;
}

LONG CopyData(const Value& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = value.type;
  auto needed = static_cast<DWORD>(value.data.size());
  if (!data) {
    // With both `data` and `size` null the call still succeeds, which serves to test that a value
    // exists or to get its type.
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  // The type has been written by now, so a caller getting ERROR_MORE_DATA knows both type and
  // size. Nothing is copied in part.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG CopyName(std::string_view name, char* out, DWORD* size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  // Equality fails too, as the terminating zero needs a byte of its own: the name Port needs a
  // size of at least 5, and `*size` comes back as 4.
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void ClearClassAndTime(char* class_name, DWORD* class_size, FILETIME* last_write_time) {
  // The buffer size has to be read before the next line sets it to zero.
  if (class_name && class_size && *class_size > 0) class_name[0] = '\0';
  if (class_size) *class_size = 0;
  if (last_write_time) *last_write_time = FILETIME{0, 0};
}

std::string_view ValueName(const char* name) { return name ? std::string_view(name) : std::string_view(); }

// Deletes the key at the end of `sub` from every layer that has it.
// `only_leaf`: refuse a key with subkeys.
LONG DeleteSubKey(HKEY handle, const char* sub, bool only_leaf) {
  std::vector<std::string> relative;
  if (LONG rc = AppendPath(sub, relative); rc != ERROR_SUCCESS) return rc;
  // Without a subkey name this would address the open key itself. RegDeleteTree handles that case
  // separately by clearing the key.
  if (relative.empty()) return ERROR_INVALID_PARAMETER;
  Call call;
  if (LONG rc = call.Begin(handle, kAnyWriteRight, true); rc != ERROR_SUCCESS) return rc;
  KeyPath path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  if (only_leaf) {
    // Checks every layer before anything is deleted. Through HKEY_CLASSES_ROOT, a key that is a
    // leaf in one hive but has subkeys in the other is refused as a whole.
    for (const Key* key : call.hives.View(LayersOf(call.key.root, path)))
      if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
  }
  if (!call.hives.DeleteTree(call.key.root, path)) return ERROR_FILE_NOT_FOUND;
  return call.Commit();
}

}  // namespace
}  // namespace registry::detail

using namespace registry::detail;

LONG RegCreateKeyEx(HKEY handle, const char* sub_key, DWORD, char*, DWORD options, REGSAM access, const void*,
                    HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> relative;
  if (LONG rc = AppendPath(sub_key, relative); rc != ERROR_SUCCESS) return rc;
  Call call;
  // Takes the write lock even if the key turns out to exist, because the test and the creation
  // must not be separated. No right is asked for here, since merely opening an existing key needs
  // none; creation checks its right below.
  if (LONG rc = call.Begin(handle, 0, true); rc != ERROR_SUCCESS) return rc;
  KeyPath path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  // ParseHive refuses a hive with a deeper key, so writing one would make the whole file
  // unreadable.
  if (path.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  const bool exists = call.hives.Exists(call.key.root, path);
  if (!exists) {
    if ((call.key.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    call.hives.CreateKey(call.key.root, path);
    if (LONG rc = call.Commit(); rc != ERROR_SUCCESS) return rc;
  }
  // Set only once the commit has succeeded, so a failed creation leaves the caller's variable
  // untouched.
  if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return AddKey(OpenKey{call.key.root, std::move(path), access}, result);
}

LONG RegOpenKeyEx(HKEY handle, const char* sub_key, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> relative;
  if (LONG rc = AppendPath(sub_key, relative); rc != ERROR_SUCCESS) return rc;
  Call call;
  if (LONG rc = call.Begin(handle, 0, false); rc != ERROR_SUCCESS) return rc;
  // An empty relative path gives a second handle to the same key, with its own access rights.
  KeyPath path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  if (!call.hives.Exists(call.key.root, path)) return ERROR_FILE_NOT_FOUND;
  return AddKey(OpenKey{call.key.root, std::move(path), access}, result);
}

LONG RegCloseKey(HKEY handle) {
  // Predefined keys have no table entry, so closing them succeeds and they stay usable.
  if (handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return Table().Remove(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueEx(HKEY handle, const char* value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::string_view name = ValueName(value_name);
  // ParseHive applies the same limit to names, so a longer one must not reach the file. Null data
  // with size 0 is allowed: it stores an empty text, but fails for REG_DWORD, which needs 4 bytes.
  if (name.size() > kMaxValueNameSize || (!data && size > 0)) return ERROR_INVALID_PARAMETER;
  auto value = MakeValue(type, data, size);
  if (!value) return ERROR_INVALID_PARAMETER;
  Call call;
  if (LONG rc = call.Begin(handle, KEY_SET_VALUE, true); rc != ERROR_SUCCESS) return rc;
  call.hives.SetValue(call.key.root, call.key.path, name, std::move(*value));
  return call.Commit();
}

LONG RegQueryValueEx(HKEY handle, const char* value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_QUERY_VALUE, false); rc != ERROR_SUCCESS) return rc;
  // The first layer that has the name answers, even if its type differs from the value in a later
  // layer. Only a name found in no layer gives ERROR_FILE_NOT_FOUND.
  for (const Key* key : call.view) {
    auto it = key->values.find(ValueName(value_name));
    if (it != key->values.end()) return CopyData(it->second, type, data, size);
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteValue(HKEY handle, const char* value_name) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_SET_VALUE, true); rc != ERROR_SUCCESS) return rc;
  if (!call.hives.DeleteValue(call.key.root, call.key.path, ValueName(value_name))) return ERROR_FILE_NOT_FOUND;
  return call.Commit();
}

LONG RegDeleteKey(HKEY handle, const char* sub_key) { return DeleteSubKey(handle, sub_key, true); }

LONG RegDeleteTree(HKEY handle, const char* sub_key) {
  if (sub_key && *sub_key) return DeleteSubKey(handle, sub_key, false);
  Call call;
  if (LONG rc = call.Begin(handle, kAnyWriteRight, true); rc != ERROR_SUCCESS) return rc;
  // The key itself remains and its handle can still be used.
  call.hives.Clear(call.key.root, call.key.path);
  return call.Commit();
}

LONG RegEnumKeyEx(HKEY handle, DWORD index, char* name, DWORD* name_size, DWORD*, char* class_name, DWORD* class_size,
                  FILETIME* last_write_time) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_ENUMERATE_SUB_KEYS, false); rc != ERROR_SUCCESS) return rc;
  auto names = Merge(call.view, &Key::subkeys);
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  // Each call loads and merges again, so an index refers to the names as they are now. A caller
  // deleting subkeys while counting up would skip some: after deleting index 0, the former index 1
  // is the new 0.
  auto it = std::next(names.begin(), index);
  if (LONG rc = CopyName(it->first, name, name_size); rc != ERROR_SUCCESS) return rc;
  ClearClassAndTime(class_name, class_size, last_write_time);
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY handle, DWORD index, char* name, DWORD* name_size, DWORD*, DWORD* type, BYTE* data,
                  DWORD* data_size) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_QUERY_VALUE, false); rc != ERROR_SUCCESS) return rc;
  auto values = Merge(call.view, &Key::values);
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = std::next(values.begin(), index);
  // On success `*name_size` already holds the name's length. If the data then does not fit, a
  // caller who retries must set it to the buffer size again.
  if (LONG rc = CopyName(it->first, name, name_size); rc != ERROR_SUCCESS) return rc;
  return CopyData(*it->second, type, data, data_size);
}

LONG RegQueryInfoKey(HKEY handle, char* class_name, DWORD* class_size, DWORD*, DWORD* sub_keys, DWORD* max_sub_key_size,
                     DWORD* max_class_size, DWORD* values, DWORD* max_value_name_size, DWORD* max_value_size,
                     DWORD* security_descriptor_size, FILETIME* last_write_time) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_QUERY_VALUE, false); rc != ERROR_SUCCESS) return rc;
  auto keys = Merge(call.view, &Key::subkeys);
  auto merged_values = Merge(call.view, &Key::values);
  // Name lengths leave out the terminating zero, so a buffer for RegEnumKeyEx or RegEnumValue
  // needs one byte more. Value sizes are stored sizes and include the zeros: the text abc counts
  // as 4. A key without entries reports 0 for all three.
  DWORD longest_key = 0, longest_name = 0, largest_value = 0;
  for (const auto& [name, key] : keys) longest_key = std::max(longest_key, static_cast<DWORD>(name.size()));
  for (const auto& [name, value] : merged_values) {
    longest_name = std::max(longest_name, static_cast<DWORD>(name.size()));
    largest_value = std::max(largest_value, static_cast<DWORD>(value->data.size()));
  }
  ClearClassAndTime(class_name, class_size, last_write_time);
  if (sub_keys) *sub_keys = static_cast<DWORD>(keys.size());
  if (max_sub_key_size) *max_sub_key_size = longest_key;
  if (max_class_size) *max_class_size = 0;
  if (values) *values = static_cast<DWORD>(merged_values.size());
  if (max_value_name_size) *max_value_name_size = longest_name;
  if (max_value_size) *max_value_size = largest_value;
  if (security_descriptor_size) *security_descriptor_size = 0;
  return ERROR_SUCCESS;
}
