/*
 * Reads one string or one DWORD value through the public registry calls, opening the key for the
 * query and closing it afterwards; a missing key, a failed query or a value of another type gives
 * nullopt.
 */
#include <registry/registry.h>

namespace registry {

std::optional<std::string> ReadText(HKEY root, const std::string& path, const std::string& value_name) {
  HKEY key;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> result;
  std::string text(256, '\0');
  for (;;) {
    DWORD type = 0, size = static_cast<DWORD>(text.size());
    const LONG rc =
        RegQueryValueEx(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    if (rc == ERROR_MORE_DATA) {  // longer than the buffer, or replaced by a longer text meanwhile
      // The query has put the needed size in size, so the next round uses a buffer that large.
      text.resize(size);
      continue;
    }
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
      // The stored size counts the zero: "abc" comes back as 4 and is cut to 3.
      text.resize(size - 1);  // the terminating zero
      result = std::move(text);
    }
    break;
  }
  RegCloseKey(key);
  return result;
}

std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const std::string& value_name) {
  HKEY key;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueEx(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

}  // namespace registry
