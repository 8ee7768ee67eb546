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

// The hives a call works on, loaded from the committed files, the changes it
// makes to them in memory, and which hives those changed.
//
// A change goes to the per-user layer when the key (for a new key: its nearest
// existing ancestor) exists there, otherwise to the machine layer; a deletion
// removes from every layer.
class Hives {
 public:
  // Loads the hives that `which` reads.
  LONG Load(const std::filesystem::path& root, Root which);

  // The layer's key `depth` components down its path, or null.
  Key* Find(const Layer& layer, size_t depth);
  Key* Find(const Layer& layer) { return Find(layer, layer.path.size()); }
  // The keys of the layers that exist, in priority order.
  std::vector<Key*> View(const std::vector<Layer>& layers);

  bool Exists(Root root, const KeyPath& path) { return !View(LayersOf(root, path)).empty(); }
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

  // Saves each changed hive once, per-user first. Needs `lock` held.
  LONG SaveChanged(WriteLock& lock);

 private:
  Key& Get(Hive hive) { return hive == Hive::CurrentUser ? user_ : machine_; }
  // The key in the layer changes go to, created when missing; marks its hive.
  Key& Target(Root root, const KeyPath& path);
  void MarkChanged(Hive hive) { (hive == Hive::CurrentUser ? user_changed_ : machine_changed_) = true; }

  Key user_;
  Key machine_;
  bool user_changed_ = false;
  bool machine_changed_ = false;
};

}  // namespace registry::detail
