// The registry calls. An open key is a root and a path, not a pointer into
// memory: every call loads the hives it needs, so it sees other processes'
// changes, and a key deleted elsewhere answers ERROR_KEY_DELETED.
#include <registry/registry.h>

#include "store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace registry::detail {
namespace {

enum class Root { ClassesRoot, CurrentUser, LocalMachine };

struct OpenKey {
  Root root;
  std::vector<std::string> path;
  REGSAM access;
};

// Where a key of a root lives: one place for HKCU and HKLM, two for HKCR
// (per-user first, then machine).
struct Layer {
  Hive hive;
  std::vector<std::string> path;
};

constexpr REGSAM kAnyWriteRight = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

struct KeyTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, OpenKey> keys;
  uintptr_t next = 0x1000;  // multiples of 4, never reused
};

KeyTable& Table() {
  static KeyTable* table = new KeyTable;  // outlives static destructors
  return *table;
}

std::optional<OpenKey> Resolve(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return OpenKey{Root::ClassesRoot, {}, KEY_ALL_ACCESS};
  if (key == HKEY_CURRENT_USER) return OpenKey{Root::CurrentUser, {}, KEY_ALL_ACCESS};
  if (key == HKEY_LOCAL_MACHINE) return OpenKey{Root::LocalMachine, {}, KEY_ALL_ACCESS};
  KeyTable& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.keys.find(reinterpret_cast<uintptr_t>(key));
  if (it == t.keys.end()) return std::nullopt;
  return it->second;
}

HKEY AddKey(OpenKey key) {
  KeyTable& t = Table();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next;
  t.next += 4;
  t.keys.emplace(id, std::move(key));
  return reinterpret_cast<HKEY>(id);
}

std::vector<Layer> LayersOf(Root root, const std::vector<std::string>& path) {
  auto with_prefix = [&](Hive hive, std::vector<std::string> prefix) {
    prefix.insert(prefix.end(), path.begin(), path.end());
    return Layer{hive, std::move(prefix)};
  };
  switch (root) {
    case Root::CurrentUser: return {Layer{Hive::CurrentUser, path}};
    case Root::LocalMachine: return {Layer{Hive::LocalMachine, path}};
    case Root::ClassesRoot: break;
  }
  return {with_prefix(Hive::CurrentUser, {"Software", "Classes"}),
          with_prefix(Hive::LocalMachine, {"Software", "Classes"})};
}

// The hives a call works on, loaded from the committed files.
class Hives {
 public:
  LONG Load(const std::filesystem::path& root, Root which) {
    if (which != Root::LocalMachine) {
      if (LONG rc = LoadHive(root, Hive::CurrentUser, user_); rc != ERROR_SUCCESS) return rc;
    }
    if (which != Root::CurrentUser) return LoadHive(root, Hive::LocalMachine, machine_);
    return ERROR_SUCCESS;
  }

  Key& Get(Hive hive) { return hive == Hive::CurrentUser ? user_ : machine_; }

  Key* Find(const Layer& layer, size_t depth) {
    Key* key = &Get(layer.hive);
    for (size_t i = 0; i < depth && key; ++i) {
      auto it = key->subkeys.find(layer.path[i]);
      key = it == key->subkeys.end() ? nullptr : &it->second;
    }
    return key;
  }
  Key* Find(const Layer& layer) { return Find(layer, layer.path.size()); }

  // The layer's key, created with any missing keys on its path.
  Key* Make(const Layer& layer) {
    Key* key = &Get(layer.hive);
    for (const std::string& part : layer.path) key = &key->subkeys.try_emplace(part).first->second;
    return key;
  }

  // The keys of the layers that exist, in priority order.
  std::vector<Key*> View(const std::vector<Layer>& layers) {
    std::vector<Key*> view;
    for (const Layer& layer : layers)
      if (Key* key = Find(layer)) view.push_back(key);
    return view;
  }

 private:
  Key user_;
  Key machine_;
};

// The layer a change goes to: the per-user one when the key, or for a new key
// its nearest existing ancestor, exists there; otherwise the last (machine).
const Layer& TargetLayer(Hives& hives, const std::vector<Layer>& layers, size_t own_depth) {
  if (layers.size() == 1) return layers.front();
  size_t base = layers.front().path.size() - own_depth;  // the "Software\Classes" prefix
  for (size_t depth = layers.front().path.size(); depth > base; --depth) {
    if (hives.Find(layers.front(), depth)) return layers.front();
    if (hives.Find(layers.back(), depth)) return layers.back();
  }
  return layers.back();
}

// Everything a call needs about its key, loaded and checked.
struct Call {
  OpenKey key;
  Hives hives;
  std::vector<Layer> layers;
  std::vector<Key*> view;  // empty: the key no longer exists
  WriteLock lock;
  bool changed = false;

  // Resolves the handle, checks that it holds one of `rights` (0: none
  // needed), takes the write lock when `write`, and loads the hives.
  LONG Begin(HKEY handle, REGSAM rights, bool write) {
    auto resolved = Resolve(handle);
    if (!resolved) return ERROR_INVALID_HANDLE;
    key = std::move(*resolved);
    if (rights != 0 && (key.access & rights) == 0) return ERROR_ACCESS_DENIED;
    std::filesystem::path root = RootFolder();
    if (write) {
      if (LONG rc = lock.Acquire(); rc != ERROR_SUCCESS) return rc;
      root = lock.root();
    }
    if (LONG rc = hives.Load(root, key.root); rc != ERROR_SUCCESS) return rc;
    layers = LayersOf(key.root, key.path);
    view = hives.View(layers);
    // A predefined key always exists, even before HKCR's Software\Classes does.
    return view.empty() && !key.path.empty() ? ERROR_KEY_DELETED : ERROR_SUCCESS;
  }

  // Saves the hives of the layers when something changed.
  LONG Commit() {
    if (!changed) return ERROR_SUCCESS;
    Hive saved[2];
    size_t n = 0;
    for (const Layer& layer : layers) {
      if (n > 0 && saved[n - 1] == layer.hive) continue;
      saved[n++] = layer.hive;
      if (LONG rc = lock.Save(layer.hive, hives.Get(layer.hive)); rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
  }
};

// The key's subkeys (or values) merged over the view: sorted, one entry per
// name, the first layer's entry winning.
template <typename T>
std::map<std::string_view, const T*, NameLess> Merge(const std::vector<Key*>& view,
                                                     std::map<std::string, T, NameLess> Key::*member) {
  std::map<std::string_view, const T*, NameLess> merged;
  for (const Key* key : view)
    for (const auto& [name, item] : key->*member) merged.try_emplace(name, &item);
  return merged;
}

LONG CopyData(const Value& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = value.type;
  auto needed = static_cast<DWORD>(value.data.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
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
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void ClearClassAndTime(char* class_name, DWORD* class_size, FILETIME* last_write_time) {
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
  if (relative.empty()) return ERROR_INVALID_PARAMETER;
  Call call;
  if (LONG rc = call.Begin(handle, kAnyWriteRight, true); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  call.layers = LayersOf(call.key.root, path);
  bool found = false;
  for (const Layer& layer : call.layers) {
    if (Key* key = call.hives.Find(layer); key && only_leaf && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
  }
  for (const Layer& layer : call.layers) {
    Key* parent = call.hives.Find(layer, layer.path.size() - 1);
    if (parent && parent->subkeys.erase(layer.path.back()) > 0) found = true;
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  call.changed = true;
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
  if (LONG rc = call.Begin(handle, 0, true); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  if (path.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  call.layers = LayersOf(call.key.root, path);
  bool exists = !call.hives.View(call.layers).empty();
  if (!exists) {
    if ((call.key.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    call.hives.Make(TargetLayer(call.hives, call.layers, path.size()));
    call.changed = true;
    if (LONG rc = call.Commit(); rc != ERROR_SUCCESS) return rc;
  }
  if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = AddKey(OpenKey{call.key.root, std::move(path), access});
  return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY handle, const char* sub_key, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> relative;
  if (LONG rc = AppendPath(sub_key, relative); rc != ERROR_SUCCESS) return rc;
  Call call;
  if (LONG rc = call.Begin(handle, 0, false); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> path = call.key.path;
  path.insert(path.end(), relative.begin(), relative.end());
  if (call.hives.View(LayersOf(call.key.root, path)).empty()) return ERROR_FILE_NOT_FOUND;
  *result = AddKey(OpenKey{call.key.root, std::move(path), access});
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY handle) {
  if (handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  KeyTable& t = Table();
  std::lock_guard guard(t.lock);
  return t.keys.erase(reinterpret_cast<uintptr_t>(handle)) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueEx(HKEY handle, const char* value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::string_view name = ValueName(value_name);
  if (name.size() > kMaxValueNameSize || (!data && size > 0)) return ERROR_INVALID_PARAMETER;
  auto value = MakeValue(type, data, size);
  if (!value) return ERROR_INVALID_PARAMETER;
  Call call;
  if (LONG rc = call.Begin(handle, KEY_SET_VALUE, true); rc != ERROR_SUCCESS) return rc;
  Key* key = call.hives.Make(TargetLayer(call.hives, call.layers, call.key.path.size()));
  key->values.insert_or_assign(std::string(name), std::move(*value));
  call.changed = true;
  return call.Commit();
}

LONG RegQueryValueEx(HKEY handle, const char* value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_QUERY_VALUE, false); rc != ERROR_SUCCESS) return rc;
  for (const Key* key : call.view) {
    auto it = key->values.find(ValueName(value_name));
    if (it != key->values.end()) return CopyData(it->second, type, data, size);
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteValue(HKEY handle, const char* value_name) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_SET_VALUE, true); rc != ERROR_SUCCESS) return rc;
  for (Key* key : call.view) {
    auto it = key->values.find(ValueName(value_name));
    if (it == key->values.end()) continue;
    key->values.erase(it);
    call.changed = true;
  }
  if (!call.changed) return ERROR_FILE_NOT_FOUND;
  return call.Commit();
}

LONG RegDeleteKey(HKEY handle, const char* sub_key) { return DeleteSubKey(handle, sub_key, true); }

LONG RegDeleteTree(HKEY handle, const char* sub_key) {
  if (sub_key && *sub_key) return DeleteSubKey(handle, sub_key, false);
  Call call;
  if (LONG rc = call.Begin(handle, kAnyWriteRight, true); rc != ERROR_SUCCESS) return rc;
  for (Key* key : call.view) {
    call.changed = call.changed || !key->subkeys.empty() || !key->values.empty();
    *key = Key{};
  }
  return call.Commit();
}

LONG RegEnumKeyEx(HKEY handle, DWORD index, char* name, DWORD* name_size, DWORD*, char* class_name, DWORD* class_size,
                  FILETIME* last_write_time) {
  Call call;
  if (LONG rc = call.Begin(handle, KEY_ENUMERATE_SUB_KEYS, false); rc != ERROR_SUCCESS) return rc;
  auto names = Merge(call.view, &Key::subkeys);
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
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
