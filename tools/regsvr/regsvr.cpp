// Registers or unregisters component libraries into a registry root, or
// lists the classes registered there:
//   zn_regsvr [--root DIR] [-u] LIBRARY...
//   zn_regsvr [--root DIR] --list
// Each library is loaded and its DllRegisterServer (or DllUnregisterServer
// with -u) is called. The exit status is non-zero when any library fails.
#include <base/hresult.h>
#include <registry/registry.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zn_regsvr [--root DIR] [-u] LIBRARY...\n       zn_regsvr [--root DIR] --list\n");
  return 2;
}

// Prints each class served by a library: identifier, programmatic identifier,
// description and library.
int ListClasses() {
  HKEY clsids;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsids) != ERROR_SUCCESS) return 0;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyEx(clsids, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string key = std::string("CLSID\\") + name;
    auto library = registry::ReadText(HKEY_CLASSES_ROOT, key + "\\InprocServer32");
    if (!library) continue;
    std::printf("%s  %s  %s  %s\n", name, registry::ReadText(HKEY_CLASSES_ROOT, key + "\\ProgID").value_or("-").c_str(),
                registry::ReadText(HKEY_CLASSES_ROOT, key).value_or("").c_str(), library->c_str());
  }
  RegCloseKey(clsids);
  return 0;
}

bool RunEntry(const std::string& path, const char* entry_name) {
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "zn_regsvr: cannot load %s: %s\n", path.c_str(), dlerror());
    return false;
  }
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(lib, entry_name));
  if (!entry) {
    std::fprintf(stderr, "zn_regsvr: %s has no %s\n", path.c_str(), entry_name);
    return false;
  }
  HRESULT hr = entry();
  if (FAILED(hr)) {
    std::fprintf(stderr, "zn_regsvr: %s of %s failed: 0x%08X\n", entry_name, path.c_str(), static_cast<unsigned>(hr));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool list = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      if (++i >= argc) return Usage();
      registry::SetRoot(argv[i]);
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      libraries.emplace_back(argv[i]);
    }
  }
  if (list) return libraries.empty() ? ListClasses() : Usage();
  if (libraries.empty()) return Usage();
  bool ok = true;
  for (const std::string& lib : libraries)
    ok = RunEntry(lib, unregister ? "DllUnregisterServer" : "DllRegisterServer") && ok;
  return ok ? 0 : 1;
}
