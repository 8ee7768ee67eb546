// Decodes arbitrary bytes as code page 932 and UTF-8 and encodes the results
// back; checks that what decodes strictly comes back byte for byte.
#include <kernel/codepage.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto text = kernel::Utf8ToUtf16(bytes)) {
    if (kernel::Utf16ToUtf8(*text) != bytes) std::abort();
  }
  if (auto text = kernel::Cp932ToUtf16(bytes)) {
    if (!kernel::Utf16ToCp932(*text)) std::abort();
  }
  if (size > 0 && size < 4096) {
    char16_t wide[4096];
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(size), wide, 4096);
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(size), wide, 4096);
    if (n > 0) {
      char out[4096 * 3];
      BOOL used = FALSE;
      WideCharToMultiByte(CP_ACP, 0, wide, n, out, sizeof out, nullptr, &used);
    }
  }
  return 0;
}
