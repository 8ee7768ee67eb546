/*
 * Builds a small installation on disk for the tests and records its folders in the registry.
 */
#include "fixture.h"

#include <shell/folders.h>

#include <cstdlib>

namespace product_info_test {

namespace fs = std::filesystem;

// The ASSERT macros return from the enclosing function, which must therefore be void; the caller
// carries on after a failure.
void SetText(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminator, hence the added 1.
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// registry_ is initialised before the body runs, so the SetText calls below write to the private
// registry.
InstalledRoot::InstalledRoot(bool copy_build_registry) : registry_(copy_build_registry) {
  // ZN_BINARY_DIR must be set in the environment before these tests run.
  const fs::path build = std::getenv("ZN_BINARY_DIR");
  fs::create_directories(install() / "System");
  fs::create_directories(install() / "Skin");
  fs::copy(build / "bin" / "zn_version_sample", install() / "System" / "ZenNet");
  fs::copy(build / "System" / "ZenNet.ico", install() / "System" / "ZenNet.ico");
  fs::copy(build / "Defaults", defaults(), fs::copy_options::recursive);
  SetText(HKEY_LOCAL_MACHINE, shell::kInstallRootKey, shell::kInstallRootValue, install().string());
  SetText(HKEY_CURRENT_USER, shell::kShellFoldersKey, "Personal", docs().string());
}

}  // namespace product_info_test
