#include <registry/registrar.h>
#include <registry/registry.h>

#include "script.h"

namespace registry {
namespace {

using detail::KeyMode;
using detail::ScriptKey;
using detail::Value;

HRESULT FromError(LONG error) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(error)); }

// Deletes a key's tree; a key that is not there is not an error.
LONG DeleteIfPresent(HKEY parent, const std::string& name) {
  LONG rc = RegDeleteTree(parent, name.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG SetValue(HKEY key, const std::string& name, const Value& value) {
  return RegSetValueEx(key, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                       static_cast<DWORD>(value.data.size()));
}

LONG Register(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& entry : keys) {
    if (entry.mode == KeyMode::Delete || entry.mode == KeyMode::ForceRemove) {
      if (LONG rc = DeleteIfPresent(parent, entry.name); rc != ERROR_SUCCESS) return rc;
      if (entry.mode == KeyMode::Delete) continue;
    }
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(parent, entry.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    if (entry.default_value) rc = SetValue(key, "", *entry.default_value);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < entry.values.size(); ++i)
      rc = SetValue(key, entry.values[i].first, entry.values[i].second);
    if (rc == ERROR_SUCCESS) rc = Register(key, entry.subkeys);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG Unregister(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& entry : keys) {
    if (entry.mode == KeyMode::Delete) continue;
    if (entry.mode != KeyMode::NoRemove) {
      if (LONG rc = DeleteIfPresent(parent, entry.name); rc != ERROR_SUCCESS) return rc;
      continue;
    }
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(parent, entry.name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    if (rc != ERROR_SUCCESS) return rc;
    for (size_t i = 0; rc == ERROR_SUCCESS && i < entry.values.size(); ++i) {
      rc = RegDeleteValue(key, entry.values[i].first.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    if (rc == ERROR_SUCCESS) rc = Unregister(key, entry.subkeys);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

HKEY RootKey(detail::ScriptRoot root) {
  switch (root) {
    case detail::ScriptRoot::CurrentUser: return HKEY_CURRENT_USER;
    case detail::ScriptRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case detail::ScriptRoot::ClassesRoot: break;
  }
  return HKEY_CLASSES_ROOT;
}

}  // namespace

HRESULT RunRegistrationScript(std::string_view script, const std::map<std::string, std::string, std::less<>>& variables,
                              bool do_register) {
  try {
    auto trees = detail::ParseScript(script, variables);
    if (!trees) return DISP_E_EXCEPTION;
    for (const detail::ScriptTree& tree : *trees) {
      HKEY root = RootKey(tree.root);
      LONG rc = do_register ? Register(root, tree.keys) : Unregister(root, tree.keys);
      if (rc != ERROR_SUCCESS) return FromError(rc);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace registry
