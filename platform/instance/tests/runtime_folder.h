// A private runtime folder for a test: XDG_RUNTIME_DIR points at a fresh
// folder for the test's life, so locks and sockets meet no one else's.
#pragma once

#include <zn_testing/temp_root.h>

#include <cstdlib>
#include <filesystem>

namespace instance_testing {

class ScopedRuntimeFolder {
 public:
  ScopedRuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  ~ScopedRuntimeFolder() { ::unsetenv("XDG_RUNTIME_DIR"); }
  // The folder the module uses inside it.
  std::filesystem::path folder() const { return dir_.path() / "zendranet"; }

 private:
  zn_testing::TempDir dir_;
};

}  // namespace instance_testing
