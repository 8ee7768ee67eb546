// Arbitrary bytes as a GIF and as a BMP file, each read into an image
// prepared the way a map tile is (so a given colour table meets the file's).
#include <image_codec/formats.h>

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  image_codec::GifImage gif;
  if (gif.Prepare(16, 16, 8)) gif.SetColors(std::array<RGBQUAD, 256>{});
  gif.Read(bytes);
  image_codec::BmpImage bmp;
  bmp.Read(bytes);
  return 0;
}
