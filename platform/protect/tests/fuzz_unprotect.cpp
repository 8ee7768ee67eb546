// Sealed values read back from anywhere (a registry file someone edited).
#include <kernel/local_memory.h>
#include <protect/protect.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One key folder for the whole run, private to this process and removed
  // when it ends.
  static char folder[] = "/tmp/zn-protect-fuzz-XXXXXX";
  static const bool ready = [] {
    if (!mkdtemp(folder)) return false;
    std::atexit([] { std::filesystem::remove_all(folder); });
    protect::SetKeyFolder(std::string(folder) + "/protect");
    DATA_BLOB empty{0, nullptr};
    DATA_BLOB sealed{};
    if (!CryptProtectData(&empty, nullptr, nullptr, nullptr, nullptr, 0, &sealed)) return false;
    LocalFree(sealed.pbData);
    return true;
  }();
  if (!ready) return 0;
  DATA_BLOB in{static_cast<DWORD>(size), const_cast<BYTE*>(data)};
  DATA_BLOB out{};
  if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) LocalFree(out.pbData);
  return 0;
}
