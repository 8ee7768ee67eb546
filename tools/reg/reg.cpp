// Writes one value into a registry root, for scripts that set up the
// viewer's settings (the run command points the viewer at its stand-ins):
//   zn_reg [--root DIR] set HKCU|HKLM\<key path> <value name> sz|dword <data>
// The key is created when missing. The exit status is non-zero on failure.
#include <base/types.h>
#include <registry/registry.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zn_reg [--root DIR] set HKCU|HKLM\\<key> <name> sz|dword <data>\n");
  return 2;
}

// The hive a "HKCU\..." or "HKLM\..." path names, and the path below it.
bool SplitHive(std::string_view path, HKEY* hive, std::string* rest) {
  struct Hive {
    std::string_view prefix;
    HKEY key;
  };
  const Hive hives[] = {{"HKCU\\", HKEY_CURRENT_USER}, {"HKLM\\", HKEY_LOCAL_MACHINE}};
  for (const Hive& entry : hives) {
    if (path.substr(0, entry.prefix.size()) == entry.prefix && path.size() > entry.prefix.size()) {
      *hive = entry.key;
      *rest = path.substr(entry.prefix.size());
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--root") == 0) {
    registry::SetRoot(argv[i + 1]);
    i += 2;
  }
  if (argc - i != 5 || std::strcmp(argv[i], "set") != 0) return Usage();
  HKEY hive = nullptr;
  std::string path;
  if (!SplitHive(argv[i + 1], &hive, &path)) return Usage();
  const char* name = argv[i + 2];
  const std::string_view type = argv[i + 3];
  const std::string_view data = argv[i + 4];

  HKEY key = nullptr;
  if (RegCreateKeyEx(hive, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "zn_reg: cannot open %s under %s\n", argv[i + 1], registry::GetRoot().c_str());
    return 1;
  }
  LONG result = ERROR_INVALID_PARAMETER;
  if (type == "sz") {
    const std::string text(data);
    result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
  } else if (type == "dword") {
    DWORD number = 0;
    const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
    if (error == std::errc() && end == data.data() + data.size())
      result = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    std::fprintf(stderr, "zn_reg: cannot set %s (%s %s)\n", name, argv[i + 3], argv[i + 4]);
    return 1;
  }
  return 0;
}
