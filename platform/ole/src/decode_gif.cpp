// ".gif" files: the first image on the logical screen, as 8-bit indexes into
// the image's own colour table or else the global one. Pixels of the screen
// outside the image take the screen's background index. Transparency and
// later images are ignored. A picture is all or nothing: a stream that ends
// early or holds codes its table did not have is refused.
#include "image.h"

#include <gdi/gif_file.h>

namespace ole {

std::optional<DibImage> DecodeGif(std::span<const uint8_t> file) {
  ByteReader in(file);
  auto screen = gdi::ReadGifScreen(in);
  if (!screen || screen->width == 0 || screen->height == 0 ||
      static_cast<int64_t>(screen->width) * screen->height > kMaxImagePixels)
    return std::nullopt;
  for (;;) {
    const uint8_t block = in.U8();
    if (!in.ok() || block == gdi::kGifTrailer) return std::nullopt;  // no image before the end
    if (block == gdi::kGifExtension) {
      if (!gdi::SkipGifExtension(in, nullptr)) return std::nullopt;
      continue;
    }
    if (block != gdi::kGifImage) return std::nullopt;
    auto head = gdi::ReadGifImageHead(in);
    if (!head || static_cast<int64_t>(head->width) * head->height > kMaxImagePixels) return std::nullopt;
    std::vector<RGBQUAD> colors = head->colors.empty() ? screen->colors : head->colors;
    if (colors.empty()) return std::nullopt;

    std::vector<uint8_t> pixels(static_cast<size_t>(head->width) * head->height, screen->background);
    auto decoded = gdi::DecodeGifImageData(in, pixels);
    if (decoded.status != gdi::GifLzwResult::Status::kEnd || decoded.bad_codes > 0) return std::nullopt;

    DibImage image;
    image.width = screen->width;
    image.height = screen->height;
    image.bits_per_pixel = 8;
    colors.resize(256, RGBQUAD{0, 0, 0, 0});
    image.colors = std::move(colors);
    const size_t stride = image.stride();
    image.bits.assign(stride * screen->height, screen->background);
    std::vector<int> rows = gdi::GifRowOrder(head->height, head->interlaced);
    for (int i = 0; i < head->height; ++i) {
      const int y = head->top + rows[i];
      if (y >= screen->height) continue;
      uint8_t* row = image.bits.data() + stride * (screen->height - 1 - y);
      for (int x = 0; x < head->width && head->left + x < screen->width; ++x)
        row[head->left + x] = pixels[static_cast<size_t>(i) * head->width + x];
    }
    return image;
  }
}

}  // namespace ole
