// Loads arbitrary bytes as the control's saved stream.
#include "net_glyph_ctrl.h"

#include <ole/stream.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  com::ComPtr<IStream> stream;
  if (FAILED(ole::CreateMemoryStream(stream.ReleaseAndGetAddressOf()))) return 0;
  stream->Write(data, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER start{};
  // Writing leaves the stream position at its end, so without this seek Load would start there and
  // read none of the input bytes.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  com::Make<net_glyph::NetGlyphCtrl>()->Load(stream.Get());
  return 0;
}
