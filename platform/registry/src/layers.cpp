#include "layers.h"

namespace registry::detail {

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

LONG Hives::Load(const std::filesystem::path& root, Root which) {
  if (which != Root::LocalMachine) {
    if (LONG rc = LoadHive(root, Hive::CurrentUser, user_); rc != ERROR_SUCCESS) return rc;
  }
  if (which != Root::CurrentUser) return LoadHive(root, Hive::LocalMachine, machine_);
  return ERROR_SUCCESS;
}

Key* Hives::Find(const Layer& layer, size_t depth) {
  Key* key = &Get(layer.hive);
  for (size_t i = 0; i < depth && key; ++i) {
    auto it = key->subkeys.find(layer.path[i]);
    key = it == key->subkeys.end() ? nullptr : &it->second;
  }
  return key;
}

std::vector<Key*> Hives::View(const std::vector<Layer>& layers) {
  std::vector<Key*> view;
  for (const Layer& layer : layers)
    if (Key* key = Find(layer)) view.push_back(key);
  return view;
}

Key& Hives::Target(Root root, const KeyPath& path) {
  const std::vector<Layer> layers = LayersOf(root, path);
  const Layer* target = &layers.back();
  if (layers.size() > 1) {
    // The nearest level of the path, from the key itself up to just below the
    // "Software\Classes" prefix, that exists in a layer decides.
    const size_t base = layers.front().path.size() - path.size();
    for (size_t depth = layers.front().path.size(); depth > base; --depth) {
      if (Find(layers.front(), depth)) {
        target = &layers.front();
        break;
      }
      if (Find(layers.back(), depth)) break;
    }
  }
  MarkChanged(target->hive);
  Key* key = &Get(target->hive);
  for (const std::string& part : target->path) key = &key->subkeys.try_emplace(part).first->second;
  return *key;
}

void Hives::CreateKey(Root root, const KeyPath& path) {
  if (!Exists(root, path)) Target(root, path);
}

bool Hives::DeleteTree(Root root, const KeyPath& path) {
  bool found = false;
  for (const Layer& layer : LayersOf(root, path)) {
    Key* parent = Find(layer, layer.path.size() - 1);
    if (parent && parent->subkeys.erase(layer.path.back()) > 0) {
      MarkChanged(layer.hive);
      found = true;
    }
  }
  return found;
}

void Hives::Clear(Root root, const KeyPath& path) {
  for (const Layer& layer : LayersOf(root, path)) {
    Key* key = Find(layer);
    if (!key || (key->subkeys.empty() && key->values.empty())) continue;
    *key = Key{};
    MarkChanged(layer.hive);
  }
}

void Hives::SetValue(Root root, const KeyPath& path, std::string_view name, Value value) {
  Target(root, path).values.insert_or_assign(std::string(name), std::move(value));
}

bool Hives::DeleteValue(Root root, const KeyPath& path, std::string_view name) {
  bool found = false;
  for (const Layer& layer : LayersOf(root, path)) {
    Key* key = Find(layer);
    if (!key) continue;
    auto it = key->values.find(name);
    if (it == key->values.end()) continue;
    key->values.erase(it);
    MarkChanged(layer.hive);
    found = true;
  }
  return found;
}

LONG Hives::SaveChanged(WriteLock& lock) {
  if (user_changed_) {
    if (LONG rc = lock.Save(Hive::CurrentUser, user_); rc != ERROR_SUCCESS) return rc;
  }
  if (machine_changed_) return lock.Save(Hive::LocalMachine, machine_);
  return ERROR_SUCCESS;
}

}  // namespace registry::detail
