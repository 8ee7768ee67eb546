// Arbitrary bytes as an enhanced metafile and as a Windows metafile.
#include <gdi/metafile.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const UINT length = static_cast<UINT>(size);
  if (HENHMETAFILE emf = SetEnhMetaFileBits(length, data)) {
    std::vector<uint8_t> header(GetEnhMetaFileHeader(emf, 0, nullptr));
    GetEnhMetaFileHeader(emf, static_cast<UINT>(header.size()), reinterpret_cast<ENHMETAHEADER*>(header.data()));
    DeleteEnhMetaFile(emf);
  }
  if (HMETAFILE wmf = SetMetaFileBitsEx(length, data)) DeleteMetaFile(wmf);
  return 0;
}
