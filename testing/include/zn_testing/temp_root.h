// Per-test roots: a temporary folder removed with its contents afterwards, and
// a registry root in such a folder that the test's components read and write.
#pragma once

#include <filesystem>
#include <string>

namespace zn_testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points the registry at a fresh, empty root for the life of the object, then
// back at the previous one. With `copy_build_registry`, the root starts as a
// copy of the build tree's registry, so registered components are found.
class ScopedRegistryRoot {
 public:
  explicit ScopedRegistryRoot(bool copy_build_registry = false);
  ~ScopedRegistryRoot();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string previous_;
};

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace zn_testing
