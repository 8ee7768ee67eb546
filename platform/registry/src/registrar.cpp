/*
 * Runs a registration script: the text is parsed completely first, then its trees are applied in
 * order to hives held in memory. Register and Unregister walk the parsed keys recursively,
 * extending the parent path at each level, while Apply owns the lock and the hives. An error
 * during the walk returns before SaveChanged, so none of the edits made until then are saved.
 */
#include <registry/registrar.h>
#include <registry/registry.h>

#include "layers.h"
#include "script.h"

namespace registry {
namespace {

using detail::Hives;
using detail::KeyMode;
using detail::KeyPath;
using detail::Root;
using detail::ScriptKey;

// The key `name` (one or more components) below `parent`.
LONG ChildPath(const KeyPath& parent, const std::string& name, KeyPath* out) {
  *out = parent;
  // The depth limit applies to the joined path because out already holds the parent. The parser
  // checks each name alone, so deeply nested keys can still fail here.
  return detail::AppendPath(name.c_str(), *out);
}

LONG Register(Hives& hives, Root root, const KeyPath& parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& entry : keys) {
    KeyPath path;
    if (LONG rc = ChildPath(parent, entry.name, &path); rc != ERROR_SUCCESS) return rc;
    if (entry.mode == KeyMode::Delete || entry.mode == KeyMode::ForceRemove) {
      hives.DeleteTree(root, path);
      if (entry.mode == KeyMode::Delete) continue;
    }
    // Does nothing for a key that exists, so a Normal key keeps its old values and subkeys; a
    // ForceRemove key was deleted above and starts empty.
    hives.CreateKey(root, path);
    if (entry.default_value) hives.SetValue(root, path, "", *entry.default_value);
    for (const auto& [name, value] : entry.values) hives.SetValue(root, path, name, value);
    if (LONG rc = Register(hives, root, path, entry.subkeys); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG Unregister(Hives& hives, Root root, const KeyPath& parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& entry : keys) {
    if (entry.mode == KeyMode::Delete) continue;
    KeyPath path;
    if (LONG rc = ChildPath(parent, entry.name, &path); rc != ERROR_SUCCESS) return rc;
    // Other keys go with their whole tree, including subkeys the script does not list, so their
    // entries need no visit. A NoRemove key stays and loses only its named values and what its
    // listed subkeys give up.
    if (entry.mode != KeyMode::NoRemove) {
      hives.DeleteTree(root, path);
      continue;
    }
    if (!hives.Exists(root, path)) continue;
    for (const auto& [name, value] : entry.values) hives.DeleteValue(root, path, name);
    if (LONG rc = Unregister(hives, root, path, entry.subkeys); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

Root RootOf(detail::ScriptRoot root) {
  switch (root) {
    case detail::ScriptRoot::CurrentUser: return Root::CurrentUser;
    case detail::ScriptRoot::LocalMachine: return Root::LocalMachine;
    case detail::ScriptRoot::ClassesRoot: break;
  }
  return Root::ClassesRoot;
}

// The whole script is applied to the hives in memory under one write lock
// and saved once, so no reader meets a class between the deletion of its old
// registration and the creation of the new one.
LONG Apply(const std::vector<detail::ScriptTree>& trees, bool do_register) {
  detail::RegistryLock lock;
  if (LONG rc = lock.Acquire(detail::RegistryLock::Mode::kWrite); rc != ERROR_SUCCESS) return rc;
  Hives hives;
  // ClassesRoot reads both hives, so one load serves trees under any of the three roots.
  if (LONG rc = hives.Load(lock, Root::ClassesRoot); rc != ERROR_SUCCESS) return rc;
  for (const detail::ScriptTree& tree : trees) {
    const Root root = RootOf(tree.root);
    LONG rc = do_register ? Register(hives, root, {}, tree.keys) : Unregister(hives, root, {}, tree.keys);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return hives.SaveChanged(lock);
}

}  // namespace

HRESULT RunRegistrationScript(std::string_view script, const std::map<std::string, std::string, std::less<>>& variables,
                              bool do_register) {
  try {
    auto trees = detail::ParseScript(script, variables);
    if (!trees) return DISP_E_EXCEPTION;
    LONG rc = Apply(*trees, do_register);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<uint32_t>(rc));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace registry
