#include <registry/registry.h>

namespace registry {

std::optional<std::string> ReadText(HKEY root, const std::string& path, const std::string& value_name) {
  HKEY key;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> result;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, value_name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    std::string text(size, '\0');
    if (RegQueryValueEx(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
      text.resize(size > 0 ? size - 1 : 0);  // the terminating zero
      result = std::move(text);
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace registry
