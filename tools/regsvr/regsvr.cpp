// Registers or unregisters component libraries into a registry root:
//   zn_regsvr [--root DIR] [-u] LIBRARY...
// Each library is loaded and its DllRegisterServer (or DllUnregisterServer
// with -u) is called. The exit status is non-zero when any library fails.
#include <com/base.h>
#include <registry/registry.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zn_regsvr [--root DIR] [-u] LIBRARY...\n");
  return 2;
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
    std::fprintf(stderr, "zn_regsvr: %s of %s failed: 0x%08X\n", entry_name, path.c_str(),
                 static_cast<unsigned>(hr));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      if (++i >= argc) return Usage();
      registry::SetRoot(argv[i]);
    } else if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      libraries.emplace_back(argv[i]);
    }
  }
  if (libraries.empty()) return Usage();
  bool ok = true;
  for (const std::string& lib : libraries)
    ok = RunEntry(lib, unregister ? "DllUnregisterServer" : "DllRegisterServer") && ok;
  return ok ? 0 : 1;
}
