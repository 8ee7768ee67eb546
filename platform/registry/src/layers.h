// Where a key of a root lives, and the hives a call works on. HKCU and HKLM
// keep their keys in one hive each; HKCR keeps them in two layers, per-user
// (HKCU\Software\Classes) over machine (HKLM\Software\Classes).
#pragma once

#include "store.h"

#include <string>
#include <string_view>
#include <vector>

namespace registry::detail {

enum class Root { ClassesRoot, CurrentUser, LocalMachine };

using KeyPath = std::vector<std::string>;

struct Layer {
  Hive hive;
  KeyPath path;  // from the hive's root
};

// The layers of `root`'s key at `path`, in priority order.
std::vector<Layer> LayersOf(Root root, const KeyPath& path);

// The hives a call works on, as loaded from the committed files, the changes
// it makes to them in memory, and which hives those changed. A loaded hive is
// shared with other calls; the first change to it is made in a copy.
//
// A change goes to the per-user layer when the key (for a new key: its nearest
// existing ancestor) exists there, otherwise to the machine layer; a deletion
// removes from every layer.
class Hives {
 public:
  // Loads the hives that `which` reads, under `lock`.
  LONG Load(RegistryLock& lock, Root which);

  // The layer's key `depth` components down its path, or null.
  const Key* Find(const Layer& layer, size_t depth) const;
  const Key* Find(const Layer& layer) const { return Find(layer, layer.path.size()); }
  // The keys of the layers that exist, in priority order.
  std::vector<const Key*> View(const std::vector<Layer>& layers) const;

  bool Exists(Root root, const KeyPath& path) const { return !View(LayersOf(root, path)).empty(); }
  // Creates the key with any missing keys on its path; nothing when it exists.
  void CreateKey(Root root, const KeyPath& path);
  // Removes the key's tree from every layer; false when no layer had it.
  bool DeleteTree(Root root, const KeyPath& path);
  // Empties the key (values and subkeys) in every layer.
  void Clear(Root root, const KeyPath& path);
  // Sets a value, creating the key when needed.
  void SetValue(Root root, const KeyPath& path, std::string_view name, Value value);
  // Deletes a value from every layer; false when no layer had it.
  bool DeleteValue(Root root, const KeyPath& path, std::string_view name);

  // Saves each changed hive once, per-user first, after checking that each
  // fits in a hive file (ERROR_REGISTRY_QUOTA_LIMIT, nothing saved, when one
  // does not). Needs `lock` held for writing.
  LONG SaveChanged(RegistryLock& lock);

 private:
  static size_t IndexOf(Hive hive) { return hive == Hive::CurrentUser ? 0 : 1; }
  const Key& Get(Hive hive) const;
  // The hive's own copy, made at its first change; marks the hive changed.
  Key& Change(Hive hive);
  // The existing key `depth` components down the layer's path, in the hive's
  // copy; marks the hive changed.
  Key& ChangeAt(const Layer& layer, size_t depth);
  // The key in the layer changes go to, created when missing; marks its hive.
  Key& Target(Root root, const KeyPath& path);

  HiveTree loaded_[2];
  std::shared_ptr<Key> changed_[2];  // null: unchanged
};

}  // namespace registry::detail
