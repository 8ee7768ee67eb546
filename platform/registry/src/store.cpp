#include "store.h"

#include <kernel/unique_fd.h>
#include <registry/registry.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace registry::detail {
namespace {

std::mutex g_root_lock;
std::string g_root;  // set by SetRoot; empty: not set

const char* FileName(Hive hive) { return hive == Hive::CurrentUser ? "HKCU.hive" : "HKLM.hive"; }

// Reads a whole file; false with errno set on failure.
bool ReadFile(const std::filesystem::path& path, std::string& out) {
  const kernel::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  out.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates the folder and its missing parents, each new one with mode 0700.
bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolders(folder.parent_path())) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// $HOME, else the home folder of the user's account entry.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "/";  // no home at all: the root then fails to be created rather than landing somewhere shared
}

}  // namespace

std::filesystem::path RootFolder() {
  {
    std::lock_guard guard(g_root_lock);
    if (!g_root.empty()) return g_root;
  }
  if (const char* env = std::getenv("ZN_REGISTRY_ROOT"); env && *env) return env;
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else {
    config = std::filesystem::path(HomeFolder()) / ".config";
  }
  return config / "zendranet" / "registry";
}

LONG LoadHive(const std::filesystem::path& root, Hive hive, Key& out) {
  std::string text;
  if (!ReadFile(root / FileName(hive), text)) {
    if (errno != ENOENT && errno != ENOTDIR) return ERROR_CANTREAD;
    out = Key{};
    return ERROR_SUCCESS;
  }
  auto parsed = ParseHive(text);
  if (!parsed) return ERROR_BADDB;
  out = std::move(*parsed);
  return ERROR_SUCCESS;
}

LONG WriteLock::Acquire() {
  root_ = RootFolder();
  if (!MakeFolders(root_)) return ERROR_CANTWRITE;
  fd_.reset(open((root_ / "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd_) return ERROR_CANTWRITE;
  while (flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LONG WriteLock::Save(Hive hive, const Key& root) {
  if (!fd_) return ERROR_CANTWRITE;
  std::filesystem::path target = root_ / FileName(hive);
  std::filesystem::path temporary = target;
  temporary += ".tmp";  // one writer at a time holds the lock, so one fixed name will do
  kernel::UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return ERROR_CANTWRITE;
  bool ok = WriteAll(fd.get(), SerializeHive(root)) && fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (!ok || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return ERROR_CANTWRITE;
  }
  if (const kernel::UniqueFd dir(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
    fsync(dir.get());  // makes the rename itself durable
  return ERROR_SUCCESS;
}

}  // namespace registry::detail

namespace registry {

void SetRoot(std::string path) {
  std::lock_guard guard(detail::g_root_lock);
  detail::g_root = std::move(path);
}

std::string GetRoot() { return detail::RootFolder().string(); }

}  // namespace registry

namespace registry {

std::string ChangeStamp() {
  using detail::Hive;
  std::filesystem::path root = detail::RootFolder();
  std::string stamp = root.string();
  for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    struct stat st {};
    if (stat((root / detail::FileName(hive)).c_str(), &st) != 0) {
      stamp += "|-";
      continue;
    }
    // Every save renames a new file into place, so the inode changes too.
    stamp += "|" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return stamp;
}

}  // namespace registry
