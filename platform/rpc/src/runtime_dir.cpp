/*
 * Finds a folder for the server's sockets and locks that belongs to the effective user alone.
 * RuntimeDirChoices lists the candidates in order of preference; FirstPrivateDir tries to create
 * each and returns the first that passes IsPrivateDir, or nothing when none does.
 */
#include <rpc/runtime_dir.h>

#include <kernel/user_folders.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rpc {

bool IsPrivateDir(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link is refused even if it leads to a private
  // folder. Any group or other permission also refuses: 0700 passes, 0750 does not.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::vector<std::filesystem::path> RuntimeDirChoices() {
  std::vector<std::filesystem::path> choices;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    std::error_code ec;
    if (std::filesystem::is_directory(xdg, ec)) choices.push_back(std::filesystem::path(xdg) / "zendranet");
  }
  choices.push_back("/tmp/zendranet-" + std::to_string(::geteuid()));
  choices.push_back(kernel::CacheFolder() / "zendranet-run");
  return choices;
}

std::optional<std::filesystem::path> FirstPrivateDir(const std::vector<std::filesystem::path>& choices) {
  for (const std::filesystem::path& dir : choices) {
    // Making the folder fails on anything already there; the check then
    // decides whether what is there may be used.
    if (dir.has_parent_path()) kernel::MakeFolders(dir.parent_path());
    ::mkdir(dir.c_str(), 0700);
    if (IsPrivateDir(dir)) return dir;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> RuntimeDir() { return FirstPrivateDir(RuntimeDirChoices()); }

}  // namespace rpc
