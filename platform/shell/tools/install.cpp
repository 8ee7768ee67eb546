// The install step: records the install root in the registry and creates the
// registry values standing in for Windows folders.
//
//   zn_install [--registry <registry root>] [--install-root <folder>]
//
// Without --install-root the root is found from this program's own location
// (it is installed in <root>/System).
#include <shell/folders.h>

#include <registry/registry.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string install_root;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--registry") == 0 && has_value) {
      registry::SetRoot(argv[++i]);
    } else if (std::strcmp(argv[i], "--install-root") == 0 && has_value) {
      install_root = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--registry <registry root>] [--install-root <folder>]\n", argv[0]);
      return 2;
    }
  }
  if (install_root.empty()) {
    const auto self = shell::ExecutablePath();
    if (!self) {
      std::fprintf(stderr, "zn_install: cannot find this program's own location\n");
      return 1;
    }
    install_root = shell::InstallRootOf(*self);
  }
  if (!shell::RegisterInstallRoot(install_root) || !shell::EnsureShellFolders()) {
    std::fprintf(stderr, "zn_install: cannot write the registry under %s\n", registry::GetRoot().c_str());
    return 1;
  }
  return 0;
}
