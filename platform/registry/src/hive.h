// One hive in memory, and its text file format:
//
//   zendranet-registry 1
//   key "Software" "Classes" ".llx"
//   value "" sz "llxFile"
//   value "Port" dword 80
//   value "Data" binary 00ff
//   value "List" multi_sz "one" "two"
//   value "Path" expand_sz "%HOME%\\maps"
//
// A "key" line names a key by its path components (a line without components
// is the hive's root); the "value" lines after it belong to it. Every key is
// listed, in enumeration order, so files diff well. Texts are in double
// quotes with \\, \" and \xHH (control bytes) escaped.
#pragma once

#include "names.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace registry::detail {

// `data` is exactly what a query returns: texts with their terminating zero,
// a REG_MULTI_SZ list with each text's zero and a final zero, a REG_DWORD in
// 4 little-endian bytes.
struct Value {
  DWORD type = 0;
  std::string data;
};

struct Key {
  std::map<std::string, Key, NameLess> subkeys;
  std::map<std::string, Value, NameLess> values;
};

// The stored form of `size` bytes set as `type`, or nullopt for an
// unsupported type or a REG_DWORD that is not 4 bytes.
std::optional<Value> MakeValue(DWORD type, const BYTE* data, DWORD size);

std::string SerializeHive(const Key& root);
// nullopt when the text is not a well-formed hive file.
std::optional<Key> ParseHive(std::string_view text);

}  // namespace registry::detail
