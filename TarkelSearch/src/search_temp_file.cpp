/*
 * Writes text to one private temporary file per object. The first Write makes the file in a folder
 * only the user can enter and remembers its path; later ones replace its contents. The destructor
 * removes it if asked to.
 */
#include "search_temp_file.h"

#include <kernel/user_folders.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tarkel_search {
namespace {

// $XDG_RUNTIME_DIR/zendranet when there is a runtime folder, else the
// user's cache folder: made 0700 and owned by the user, or nothing.
std::string PrivateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path base = runtime && *runtime ? std::filesystem::path(runtime) : kernel::CacheFolder();
  const std::filesystem::path folder = base / "zendranet";
  if (!kernel::MakeFolders(folder)) return std::string();
  struct stat info;
  // lstat does not follow a link, so a link in the folder's place is refused. Mode 0700 passes,
  // while 0750 leaves 050 under the mask and is refused.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    return std::string();
  }
  return folder.string();
}

bool WriteAll(int fd, const std::string& contents) {
  for (size_t done = 0; done < contents.size();) {
    // write may take only part of the data, so done moves on by what was taken; an interrupted
    // call is repeated from the same place.
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SearchTempFile::SearchTempFile(time_t created) {
  struct tm local;
  localtime_r(&created, &local);
  char stamp[16];
  // Day, hour, minute and second: the 5th at 09:07:03 gives "05090703".
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d", local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  prefix_ = std::string("TarkelSearch") + stamp;
}

SearchTempFile::~SearchTempFile() {
  if (delete_at_end_ && !path_.empty()) unlink(path_.c_str());
}

long SearchTempFile::Write(const std::string& contents) {
  int fd = -1;
  if (path_.empty()) {
    const std::string folder = PrivateFolder();
    if (folder.empty()) return 1;
    std::string name = folder + "/" + prefix_ + "-XXXXXX.xml";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // The 4 is the length of ".xml", which follows the Xs that are replaced in the buffer.
    fd = mkostemps(buffer.data(), 4, O_CLOEXEC);
    if (fd < 0) return 2;
    path_ = buffer.data();
  } else {
    // There is no O_CREAT, so a file removed in the meantime gives 2 and is not made again.
    fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 2;
  }
  const bool written = WriteAll(fd, contents);
  // close comes first so that the descriptor is released even after a failed write.
  return close(fd) == 0 && written ? 0 : 3;
}

}  // namespace tarkel_search
