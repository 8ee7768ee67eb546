/*
 * Replaces a file in one step by filling a temporary file and renaming it over the target, so
 * readers see either the old content or the new.
 */
#include <kernel/replace_file.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kernel {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, since retrying it could loop forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReplaceFileWith(UniqueFd fd, const std::string& temporary, const std::string& target, std::string_view bytes) {
  // The data is synced before the rename, so a crash cannot leave the target name on unwritten
  // content.
  bool ok = fd && WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  // Close() stands first so that it runs even after a failed write.
  ok = fd.Close() && ok;
  if (!ok || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  if (const UniqueFd folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
    fsync(folder.get());  // makes the rename itself durable
  return true;
}

}  // namespace kernel
