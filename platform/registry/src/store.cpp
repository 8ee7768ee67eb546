#include "store.h"

#include <base/mutex.h>
#include <base/no_destructor.h>
#include <kernel/file.h>
#include <kernel/regular_file.h>
#include <kernel/replace_file.h>
#include <kernel/user_folders.h>
#include <registry/registry.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace registry::detail {
namespace {

std::mutex g_root_lock;
std::string g_root;  // set by SetRoot; empty: not set

constexpr size_t kHiveCount = 2;

size_t IndexOf(Hive hive) { return hive == Hive::CurrentUser ? 0 : 1; }
const char* FileName(Hive hive) { return hive == Hive::CurrentUser ? "HKCU.hive" : "HKLM.hive"; }

// Why what sits at a hive's path is not used as the hive.
enum class Damage { kNone, kNotRegular, kTooLarge, kMalformed };

const char* DescriptionOf(Damage damage) {
  switch (damage) {
    case Damage::kNone: break;
    case Damage::kNotRegular: return "is not a regular file";
    case Damage::kTooLarge: return "is larger than a hive may be (16 MiB)";
    case Damage::kMalformed: return "is not a well-formed hive";
  }
  return "";
}

// A parsed hive file, valid while the file's stamp and its hive's generation
// stay as they were when it was read.
struct CachedHive {
  std::filesystem::path path;
  uint64_t generation = 0;
  std::string stamp;
  HiveTree tree;
  Damage damage = Damage::kNone;
};

struct HiveCache {
  base::Mutex lock;
  CachedHive hives[kHiveCount] GUARDED_BY(lock);
};

HiveCache& Cache() {
  static base::NoDestructor<HiveCache> cache;  // outlives static destructors
  return *cache;
}

std::atomic<uint64_t> g_hive_file_reads{0};

const HiveTree& EmptyTree() {
  static base::NoDestructor<HiveTree> empty(std::make_shared<const Key>());
  return *empty;
}

constexpr std::string_view kMissing = "-";

// What identifies one version of the file at `path` (not followed when it is
// a link): a save renames a new file into place, so its inode and times change.
std::string FileStampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::string(kMissing);
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

void Log(const std::filesystem::path& path, const char* what) {
  std::fprintf(stderr, "registry: %s %s\n", path.c_str(), what);
}

// Reads and parses the hive file at `path`. A damaged file gives an empty
// tree and says why; a file that went missing meanwhile is an empty hive.
LONG ReadHiveFile(const std::filesystem::path& path, HiveTree* tree, Damage* damage) {
  g_hive_file_reads.fetch_add(1, std::memory_order_relaxed);
  *tree = EmptyTree();
  *damage = Damage::kNone;
  std::string text;
  if (!kernel::ReadRegularFile(path.c_str(), kMaxHiveSize, &text)) {
    switch (errno) {
      case ENOENT: return ERROR_SUCCESS;
      case EINVAL: *damage = Damage::kNotRegular; return ERROR_SUCCESS;
      case EFBIG: *damage = Damage::kTooLarge; return ERROR_SUCCESS;
      default: return ERROR_CANTREAD;
    }
  }
  auto parsed = ParseHive(text);
  if (!parsed) {
    *damage = Damage::kMalformed;
    return ERROR_SUCCESS;
  }
  *tree = std::make_shared<const Key>(std::move(*parsed));
  return ERROR_SUCCESS;
}

// Renames the damaged file at `path` to a name of its own beside it.
bool SetAside(const std::filesystem::path& path, Damage damage) {
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &utc);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string kept = path.string() + ".damaged-" + when;
    if (attempt > 0) kept += "-" + std::to_string(attempt);
    if (MoveFile(path.c_str(), kept.c_str())) {
      Log(path, (std::string(DescriptionOf(damage)) + "; set aside as " + kept).c_str());
      return true;
    }
    if (GetLastError() != static_cast<DWORD>(ERROR_ALREADY_EXISTS)) return false;
  }
  return false;
}

// The lock file holds the hives' generation numbers as text, "<HKCU> <HKLM>";
// an empty or unreadable text counts as zeros.
constexpr size_t kGenerationTextSize = 48;

void ReadGenerations(int fd, uint64_t (&generations)[kHiveCount]) {
  char text[kGenerationTextSize];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  const char* at = text;
  const char* end = text + (n > 0 ? n : 0);
  for (uint64_t& generation : generations) {
    generation = 0;
    if (at < end && *at == ' ') ++at;
    at = std::from_chars(at, end, generation).ptr;
  }
}

}  // namespace

uint64_t HiveFileReads() { return g_hive_file_reads.load(std::memory_order_relaxed); }

std::filesystem::path RootFolder() {
  {
    std::lock_guard guard(g_root_lock);
    if (!g_root.empty()) return g_root;
  }
  if (const char* env = std::getenv("ZN_REGISTRY_ROOT"); env && *env) return env;
  return kernel::ConfigFolder() / "zendranet" / "registry";
}

LONG RegistryLock::Acquire(Mode mode) {
  mode_ = mode;
  root_ = RootFolder();
  const bool write = mode == Mode::kWrite;
  if (write && !kernel::MakeFolders(root_)) return ERROR_CANTWRITE;
  fd_ = kernel::OpenRegularFile((root_ / "registry.lock").c_str(), (write ? O_RDWR : O_RDONLY) | O_CREAT, 0600);
  if (!fd_) {
    if (write) return ERROR_CANTWRITE;
    if (errno == ENOENT || errno == ENOTDIR) {
      root_missing_ = true;
      return ERROR_SUCCESS;
    }
    // No lock file, and none can be made: no one can change these hives.
    if (errno == EACCES || errno == EROFS) return ERROR_SUCCESS;
    return ERROR_CANTREAD;
  }
  while (flock(fd_.get(), write ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
  ReadGenerations(fd_.get(), generations_);
  return ERROR_SUCCESS;
}

LONG RegistryLock::Load(Hive hive, HiveTree* out) {
  *out = EmptyTree();
  if (root_missing_) return ERROR_SUCCESS;
  const size_t index = IndexOf(hive);
  const std::filesystem::path path = root_ / FileName(hive);
  const std::string stamp = FileStampOf(path);
  if (stamp == kMissing) return ERROR_SUCCESS;
  HiveTree tree;
  Damage damage = Damage::kNone;
  HiveCache& cache = Cache();
  {
    base::MutexLock guard(cache.lock);
    const CachedHive& cached = cache.hives[index];
    if (cached.path == path && cached.generation == generations_[index] && cached.stamp == stamp) {
      tree = cached.tree;
      damage = cached.damage;
    }
  }
  if (!tree) {
    if (LONG rc = ReadHiveFile(path, &tree, &damage); rc != ERROR_SUCCESS) return rc;
    if (damage != Damage::kNone && mode_ == Mode::kRead)
      Log(path, (std::string(DescriptionOf(damage)) + "; read as an empty hive until a change sets it aside").c_str());
    base::MutexLock guard(cache.lock);
    cache.hives[index] = CachedHive{path, generations_[index], stamp, tree, damage};
  }
  if (damage != Damage::kNone && mode_ == Mode::kWrite && !SetAside(path, damage)) return ERROR_CANTWRITE;
  *out = std::move(tree);
  return ERROR_SUCCESS;
}

LONG RegistryLock::RaiseGeneration(Hive hive) {
  const size_t index = IndexOf(hive);
  if (raised_[index]) return ERROR_SUCCESS;
  uint64_t raised[kHiveCount] = {generations_[0], generations_[1]};
  ++raised[index];
  const std::string text = std::to_string(raised[0]) + " " + std::to_string(raised[1]);
  if (pwrite(fd_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      ftruncate(fd_.get(), static_cast<off_t>(text.size())) != 0)
    return ERROR_CANTWRITE;
  generations_[index] = raised[index];
  raised_[index] = true;
  return ERROR_SUCCESS;
}

LONG RegistryLock::Save(Hive hive, std::string_view text, HiveTree tree) {
  if (!fd_ || mode_ != Mode::kWrite) return ERROR_CANTWRITE;
  if (LONG rc = RaiseGeneration(hive); rc != ERROR_SUCCESS) return rc;
  const std::filesystem::path target = root_ / FileName(hive);
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  // One writer at a time holds the lock, so one fixed name will do. Whatever
  // is there (a crash's leftover, or a link put there so that the save would
  // write elsewhere) is removed, and the file is only ever created new.
  unlink(temporary.c_str());
  kernel::UniqueFd fd = kernel::OpenRegularFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!fd || !kernel::ReplaceFileWith(std::move(fd), temporary, target, text)) return ERROR_CANTWRITE;
  // This process reads the hive next as it saved it, without parsing it again.
  HiveCache& cache = Cache();
  base::MutexLock guard(cache.lock);
  cache.hives[IndexOf(hive)] =
      CachedHive{target, generations_[IndexOf(hive)], FileStampOf(target), std::move(tree), Damage::kNone};
  return ERROR_SUCCESS;
}

std::string RegistryLock::Stamp() const {
  std::string stamp = root_.string();
  for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine})
    stamp += "|" + std::to_string(generations_[IndexOf(hive)]) + "@" + FileStampOf(root_ / FileName(hive));
  return stamp;
}

}  // namespace registry::detail

namespace registry {

void SetRoot(std::string path) {
  std::lock_guard guard(detail::g_root_lock);
  detail::g_root = std::move(path);
}

std::string GetRoot() { return detail::RootFolder().string(); }

std::string ChangeStamp() {
  detail::RegistryLock lock;
  lock.Acquire(detail::RegistryLock::Mode::kRead);  // without the lock the numbers read are zeros: still a stamp
  return lock.Stamp();
}

}  // namespace registry
