#include "user_key.h"

#include <base/mutex.h>
#include <kernel/error.h>
#include <kernel/replace_file.h>
#include <kernel/unique_fd.h>
#include <kernel/user_folders.h>
#include <protect/protect.h>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

namespace protect {
namespace {

base::Mutex g_folder_lock;
std::string g_folder GUARDED_BY(g_folder_lock);

}  // namespace

void SetKeyFolder(std::string path) {
  base::MutexLock lock(g_folder_lock);
  g_folder = std::move(path);
}

std::string GetKeyFolder() {
  {
    base::MutexLock lock(g_folder_lock);
    if (!g_folder.empty()) return g_folder;
  }
  return kernel::ConfigFolder() / "zendranet" / "protect";
}

namespace detail {
namespace {

// The key file: this magic, then the key's bytes.
constexpr std::string_view kKeyMagic = "ZNK1";
constexpr size_t kKeyFileSize = kKeyMagic.size() + sizeof(Key);

// Only the user may have any access to what holds the key.
bool PrivateToUser(const struct stat& st) { return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0; }

std::nullopt_t Fail(DWORD error) {
  SetLastError(error);
  return std::nullopt;
}

// The key folder, opened without following a link; made (mode 0700, with its
// missing parents) when `create` is set and it is missing.
kernel::UniqueFd OpenFolder(const std::string& folder, bool create) {
  kernel::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT && create && kernel::MakeFolders(folder))
    fd = kernel::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd;
}

// Makes a new key file beside any other process doing the same: the key is
// written to a temporary file that is then linked to the key file's name, so
// the first key made wins and no key in use is ever replaced.
bool MakeKeyFile(int folder) {
  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  std::string bytes(kKeyMagic);
  bytes.append(reinterpret_cast<const char*>(key.data()), key.size());
  OPENSSL_cleanse(key.data(), key.size());

  static std::atomic<unsigned> serial{0};
  const std::string temporary =
      std::string(kKeyFileName) + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  kernel::UniqueFd fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return false;
  }
  bool made =
      ::fchmod(fd.get(), 0600) == 0 && kernel::WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close();
  OPENSSL_cleanse(bytes.data(), bytes.size());
  made = made && (::linkat(folder, temporary.c_str(), folder, kKeyFileName, 0) == 0 || errno == EEXIST);
  ::unlinkat(folder, temporary.c_str(), 0);
  return made && ::fsync(folder) == 0;
}

}  // namespace

std::optional<Key> LoadUserKey(bool create) {
  kernel::UniqueFd folder = OpenFolder(GetKeyFolder(), create);
  struct stat st {};
  if (!folder) return Fail(errno == ENOENT ? ERROR_CANTREAD : ERROR_ACCESS_DENIED);
  if (::fstat(folder.get(), &st) != 0 || !PrivateToUser(st)) return Fail(ERROR_ACCESS_DENIED);

  const int open_flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  kernel::UniqueFd file(::openat(folder.get(), kKeyFileName, open_flags));
  if (!file && errno == ENOENT && create) {
    if (!MakeKeyFile(folder.get())) return Fail(ERROR_CANTWRITE);
    file = kernel::UniqueFd(::openat(folder.get(), kKeyFileName, open_flags));
  }
  if (!file) return Fail(errno == ENOENT ? ERROR_CANTREAD : ERROR_ACCESS_DENIED);
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || !PrivateToUser(st)) return Fail(ERROR_ACCESS_DENIED);

  char bytes[kKeyFileSize + 1];
  const ssize_t got = ::read(file.get(), bytes, sizeof bytes);
  std::optional<Key> key;
  if (got == static_cast<ssize_t>(kKeyFileSize) && std::string_view(bytes, kKeyMagic.size()) == kKeyMagic) {
    key.emplace();
    std::copy(bytes + kKeyMagic.size(), bytes + kKeyFileSize, key->begin());
  }
  OPENSSL_cleanse(bytes, sizeof bytes);
  if (!key) return Fail(ERROR_CANTREAD);
  return key;
}

}  // namespace detail
}  // namespace protect
