// The parsed form of a registration script (syntax: registry/registrar.h).
#pragma once

#include "hive.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace registry::detail {

enum class KeyMode { Normal, NoRemove, ForceRemove, Delete };

struct ScriptKey {
  KeyMode mode = KeyMode::Normal;
  std::string name;
  std::optional<Value> default_value;
  std::vector<std::pair<std::string, Value>> values;
  std::vector<ScriptKey> subkeys;
};

enum class ScriptRoot { ClassesRoot, CurrentUser, LocalMachine };

struct ScriptTree {
  ScriptRoot root;
  std::vector<ScriptKey> keys;
};

using ScriptVariables = std::map<std::string, std::string, std::less<>>;

// nullopt when the script is malformed or names an unknown variable.
std::optional<std::vector<ScriptTree>> ParseScript(std::string_view script, const ScriptVariables& variables);

}  // namespace registry::detail
