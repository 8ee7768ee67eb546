// Version blocks read from arbitrary files.
#include <kernel/unique_fd.h>
#include <kernel/version.h>

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kernel::UniqueFd fd(memfd_create("zversion", MFD_CLOEXEC));
  if (!fd) return 0;
  // The version calls take a path, so the input goes into a memory file that /proc/self/fd can
  // name. A short or failed write skips the round.
  if (write(fd.get(), data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd.get());
    // Zero means there is no version block, so nothing is allocated or queried.
    if (DWORD block_size = GetFileVersionInfoSize(path.c_str(), nullptr)) {
      std::vector<char> block(block_size);
      if (GetFileVersionInfo(path.c_str(), 0, block_size, block.data())) {
        void* value;
        UINT length;
        VerQueryValue(block.data(), "\\StringFileInfo\\041104b0\\ProductVersion", &value, &length);
      }
    }
  }
  return 0;
}
