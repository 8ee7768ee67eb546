#include <kernel/regular_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kernel {
namespace {

// What open reports when the path names something other than a regular file
// under O_NOFOLLOW | O_NONBLOCK: a link, a directory opened for writing, a
// socket, a device without its driver.
bool IsNotRegularError(int error) { return error == ELOOP || error == EISDIR || error == ENXIO || error == ENODEV; }

}  // namespace

UniqueFd OpenRegularFile(const char* path, int flags, mode_t mode, Links links) {
  const int no_follow = links == Links::kRefuse ? O_NOFOLLOW : 0;
  UniqueFd fd(open(path, flags | no_follow | O_NONBLOCK | O_CLOEXEC, mode));
  if (!fd) {
    if (IsNotRegularError(errno)) errno = EINVAL;
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return {};
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};
  return fd;
}

bool ReadRegularFile(const char* path, size_t max_size, std::string* out, Links links) {
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY, 0, links);
  if (!fd) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return false;
  if (static_cast<unsigned long long>(st.st_size) > max_size) {
    errno = EFBIG;
    return false;
  }
  out->clear();
  out->reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<size_t>(n) > max_size - out->size()) {  // the file grew while it was read
      errno = EFBIG;
      return false;
    }
    out->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace kernel
