/*
 * Gives a test a folder of its own and, on request, a registry root inside one, undoing both in
 * destructors.
 */
#include <zn_testing/temp_root.h>

#include <registry/registry.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zn_testing {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zn-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real name only after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ScopedRegistryRoot::ScopedRegistryRoot(bool copy_build_registry) : previous_(registry::GetRoot()) {
  if (copy_build_registry) {
    const char* build = std::getenv("ZN_REGISTRY_ROOT");
    // Without the variable, or when it names no folder, the root just starts empty.
    if (build && std::filesystem::is_directory(build)) {
      std::filesystem::copy(
          build, dir_.path(),
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
  }
  registry::SetRoot(dir_.path().string());
}

// This body runs before dir_ is destroyed, so the registry has left the folder by the time it is
// deleted. Nested roots must end in reverse order for each to restore the right one.
ScopedRegistryRoot::~ScopedRegistryRoot() { registry::SetRoot(previous_); }

}  // namespace zn_testing
