/*
 * Maps a root and key path to the places in the hives where that key can live, and edits the hives
 * in memory. Load fetches the shared trees; reads go through Get, which prefers a hive's changed
 * copy, so a call sees its own edits. Edits go through Change, which makes that copy on first use:
 * Target reaches keys that may have to be created, ChangeAt keys known to exist. SaveChanged comes
 * last and hands the copies to the lock.
 */
#include "layers.h"

#include <base/no_destructor.h>

namespace registry::detail {

// HKCR with path CLSID gives Software\Classes\CLSID in HKCU, then the same in HKLM. The result is
// never empty, which Target needs to take the last layer.
std::vector<Layer> LayersOf(Root root, const KeyPath& path) {
  auto with_prefix = [&](Hive hive, KeyPath prefix) {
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

namespace {

// The key `depth` components down `path` from `key`, or null.
template <typename K>
K* Walk(K* key, const KeyPath& path, size_t depth) {
  for (size_t i = 0; i < depth && key; ++i) {
    auto it = key->subkeys.find(path[i]);
    key = it == key->subkeys.end() ? nullptr : &it->second;
  }
  return key;
}

}  // namespace

LONG Hives::Load(RegistryLock& lock, Root which) {
  if (which != Root::LocalMachine) {
    if (LONG rc = lock.Load(Hive::CurrentUser, &loaded_[0]); rc != ERROR_SUCCESS) return rc;
  }
  if (which != Root::CurrentUser) return lock.Load(Hive::LocalMachine, &loaded_[1]);
  return ERROR_SUCCESS;
}

const Key& Hives::Get(Hive hive) const {
  static const base::NoDestructor<Key> empty;  // a hive the call did not load
  const size_t index = IndexOf(hive);
  if (changed_[index]) return *changed_[index];
  return loaded_[index] ? *loaded_[index] : *empty;
}

Key& Hives::Change(Hive hive) {
  std::shared_ptr<Key>& changed = changed_[IndexOf(hive)];
  // Get runs while changed_ is still null, so it returns the loaded tree, and that whole tree is
  // copied.
  if (!changed) changed = std::make_shared<Key>(Get(hive));
  return *changed;
}

Key& Hives::ChangeAt(const Layer& layer, size_t depth) { return *Walk(&Change(layer.hive), layer.path, depth); }

const Key* Hives::Find(const Layer& layer, size_t depth) const { return Walk(&Get(layer.hive), layer.path, depth); }

std::vector<const Key*> Hives::View(const std::vector<Layer>& layers) const {
  std::vector<const Key*> view;
  for (const Layer& layer : layers)
    if (const Key* key = Find(layer)) view.push_back(key);
  return view;
}

Key& Hives::Target(Root root, const KeyPath& path) {
  const std::vector<Layer> layers = LayersOf(root, path);
  const Layer* target = &layers.back();
  if (layers.size() > 1) {
    // The nearest level of the path, from the key itself up to just below the
    // "Software\Classes" prefix, that exists in a layer decides.
    const size_t base = layers.front().path.size() - path.size();
    // For path A\B the prefix makes base 2, and the loop tries depths 4 and 3. If only the
    // per-user layer has A, depth 3 picks it; if neither has A, the machine layer chosen above
    // stands. At equal depth the per-user layer wins.
    for (size_t depth = layers.front().path.size(); depth > base; --depth) {
      if (Find(layers.front(), depth)) {
        target = &layers.front();
        break;
      }
      if (Find(layers.back(), depth)) break;
    }
  }
  Key* key = &Change(target->hive);
  for (const std::string& part : target->path) key = &key->subkeys.try_emplace(part).first->second;
  return *key;
}

void Hives::CreateKey(Root root, const KeyPath& path) {
  if (!Exists(root, path)) Target(root, path);
}

bool Hives::DeleteTree(Root root, const KeyPath& path) {
  bool found = false;
  for (const Layer& layer : LayersOf(root, path)) {
    // Looking first keeps a hive without the key from being copied and saved for nothing. The key
    // is erased through its parent, so the layer's path needs at least one component.
    if (!Find(layer)) continue;
    ChangeAt(layer, layer.path.size() - 1).subkeys.erase(layer.path.back());
    found = true;
  }
  return found;
}

void Hives::Clear(Root root, const KeyPath& path) {
  for (const Layer& layer : LayersOf(root, path)) {
    const Key* key = Find(layer);
    if (!key || (key->subkeys.empty() && key->values.empty())) continue;
    ChangeAt(layer, layer.path.size()) = Key{};
  }
}

void Hives::SetValue(Root root, const KeyPath& path, std::string_view name, Value value) {
  Target(root, path).values.insert_or_assign(std::string(name), std::move(value));
}

bool Hives::DeleteValue(Root root, const KeyPath& path, std::string_view name) {
  bool found = false;
  for (const Layer& layer : LayersOf(root, path)) {
    const Key* key = Find(layer);
    if (!key || key->values.find(name) == key->values.end()) continue;
    Key& changed = ChangeAt(layer, layer.path.size());
    // The search is repeated in the copy because key may point into the loaded tree, whose
    // iterators do not belong to this map.
    changed.values.erase(changed.values.find(name));
    found = true;
  }
  return found;
}

LONG Hives::SaveChanged(RegistryLock& lock) {
  std::string texts[2];
  for (size_t i = 0; i < 2; ++i) {
    if (!changed_[i]) continue;
    texts[i] = SerializeHive(*changed_[i]);
    if (texts[i].size() > kMaxHiveSize) return ERROR_REGISTRY_QUOTA_LIMIT;
  }
  for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    const size_t i = IndexOf(hive);
    if (!changed_[i]) continue;
    // The move empties the slot, so a later Get would return the tree loaded before the save. If
    // the second save fails, the first hive is already written.
    if (LONG rc = lock.Save(hive, texts[i], std::move(changed_[i])); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace registry::detail
