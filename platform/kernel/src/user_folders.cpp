/*
 * Finds the user's home, configuration, cache and data folders from the environment, with fixed
 * defaults below the home folder, and creates folders on request.
 */
#include <kernel/user_folders.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace kernel {
namespace {

// The folder the variable `name` names, else `fallback` in the home folder.
std::filesystem::path FromEnvironment(const char* name, const char* fallback) {
  // A variable that is set but empty counts as unset.
  if (const char* value = std::getenv(name); value && *value) return value;
  return HomeFolder() / fallback;
}

}  // namespace

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // pw_dir points into `buffer`, so the path must be built before this function returns.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "/";
}

std::filesystem::path ConfigFolder() { return FromEnvironment("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path CacheFolder() { return FromEnvironment("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path DataFolder() { return FromEnvironment("XDG_DATA_HOME", ".local/share"); }

bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  // Creates the parents first; the recursion ends at a folder that exists or a path without a
  // parent.
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolders(folder.parent_path())) return false;
  // EEXIST is success if a folder is there, as when another process made it first or "a/b/"
  // follows its parent "a/b".
  return mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, ec));
}

}  // namespace kernel
