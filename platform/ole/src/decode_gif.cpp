// ".gif" files: the first image on the logical screen, as 8-bit indexes into
// the image's own colour table or else the global one. Pixels of the screen
// outside the image take the screen's background index. Transparency and
// later images are ignored.
#include "image.h"

#include <array>
#include <cstring>

namespace ole {
namespace {

constexpr int kMaxCodes = 4096;

std::optional<std::vector<RGBQUAD>> ReadGifColorTable(ByteReader& in, uint8_t flags) {
  size_t count = size_t{2} << (flags & 7);
  auto table = in.Bytes(count * 3);
  if (!in.ok()) return std::nullopt;
  std::vector<RGBQUAD> colors(count);
  for (size_t i = 0; i < count; ++i) colors[i] = RGBQUAD{table[i * 3 + 2], table[i * 3 + 1], table[i * 3], 0};
  return colors;
}

// The concatenated data sub-blocks that follow, up to the empty block.
std::optional<std::vector<uint8_t>> ReadSubBlocks(ByteReader& in) {
  std::vector<uint8_t> data;
  for (;;) {
    uint8_t size = in.U8();
    if (!in.ok()) return std::nullopt;
    if (size == 0) return data;
    auto block = in.Bytes(size);
    if (!in.ok()) return std::nullopt;
    data.insert(data.end(), block.begin(), block.end());
  }
}

// Variable-length LZW codes, least significant bit first, into `out` (at
// most out.size() indexes). Returns false on a code that is not yet defined.
bool DecodeLzw(std::span<const uint8_t> data, int min_code_size, std::span<uint8_t> out) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<uint8_t, kMaxCodes> suffix{};
  std::array<uint8_t, kMaxCodes> first{};
  std::array<uint8_t, kMaxCodes> stack{};
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  int code_size = min_code_size + 1;
  int next = clear + 2;
  int previous = -1;
  size_t written = 0;
  uint32_t buffer = 0;
  int buffered = 0;
  size_t pos = 0;
  while (written < out.size()) {
    while (buffered < code_size) {
      if (pos >= data.size()) return true;  // short data: the rest stays background
      buffer |= static_cast<uint32_t>(data[pos++]) << buffered;
      buffered += 8;
    }
    int code = static_cast<int>(buffer & ((1u << code_size) - 1));
    buffer >>= code_size;
    buffered -= code_size;
    if (code == clear) {
      code_size = min_code_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return true;
    if (previous < 0) {
      if (code >= clear) return false;
      out[written++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    int current = code;
    size_t depth = 0;
    uint8_t head;
    if (code < next) {
      head = first[code];
    } else if (code == next) {
      head = first[previous];
      stack[depth++] = head;
      current = previous;
    } else {
      return false;
    }
    while (current >= clear) {
      stack[depth++] = suffix[current];
      current = prefix[current];
    }
    stack[depth++] = suffix[current];
    while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
    if (next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = head;
      first[next] = first[previous];
      ++next;
      if (next == (1 << code_size) && code_size < 12) ++code_size;
    }
    previous = code;
  }
  return true;
}

// Row order of an interlaced image: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr std::array<std::pair<int, int>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (auto [start, step] : kPasses) {
    for (int y = start; y < height; y += step) order.push_back(y);
  }
  return order;
}

}  // namespace

std::optional<DibImage> DecodeGif(std::span<const uint8_t> file) {
  ByteReader in(file);
  auto signature = in.Bytes(6);
  if (!in.ok() || (std::memcmp(signature.data(), "GIF87a", 6) != 0 && std::memcmp(signature.data(), "GIF89a", 6) != 0))
    return std::nullopt;
  const int screen_width = in.U16();
  const int screen_height = in.U16();
  uint8_t screen_flags = in.U8();
  uint8_t background = in.U8();
  in.Skip(1);  // aspect ratio
  if (!in.ok() || screen_width == 0 || screen_height == 0 ||
      static_cast<int64_t>(screen_width) * screen_height > kMaxImagePixels)
    return std::nullopt;
  std::vector<RGBQUAD> global;
  if (screen_flags & 0x80) {
    auto table = ReadGifColorTable(in, screen_flags);
    if (!table) return std::nullopt;
    global = std::move(*table);
  }
  for (;;) {
    uint8_t block = in.U8();
    if (!in.ok() || block == 0x3B) return std::nullopt;  // no image before the end
    if (block == 0x21) {
      in.Skip(1);  // extension label
      if (!ReadSubBlocks(in)) return std::nullopt;
      continue;
    }
    if (block != 0x2C) return std::nullopt;
    const int left = in.U16();
    const int top = in.U16();
    const int width = in.U16();
    const int height = in.U16();
    uint8_t flags = in.U8();
    if (!in.ok() || static_cast<int64_t>(width) * height > kMaxImagePixels) return std::nullopt;
    std::vector<RGBQUAD> colors = global;
    if (flags & 0x80) {
      auto table = ReadGifColorTable(in, flags);
      if (!table) return std::nullopt;
      colors = std::move(*table);
    }
    int min_code_size = in.U8();
    if (!in.ok() || colors.empty() || min_code_size < 2 || min_code_size > 8) return std::nullopt;
    auto data = ReadSubBlocks(in);
    if (!data) return std::nullopt;

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, background);
    if (!DecodeLzw(*data, min_code_size, pixels)) return std::nullopt;

    DibImage image;
    image.width = screen_width;
    image.height = screen_height;
    image.bits_per_pixel = 8;
    colors.resize(256, RGBQUAD{0, 0, 0, 0});
    image.colors = std::move(colors);
    const size_t stride = image.stride();
    image.bits.assign(stride * screen_height, background);
    std::vector<int> rows = RowOrder(height, flags & 0x40);
    for (int i = 0; i < height; ++i) {
      int y = top + rows[i];
      if (y >= screen_height) continue;
      uint8_t* row = image.bits.data() + stride * (screen_height - 1 - y);
      for (int x = 0; x < width && left + x < screen_width; ++x)
        row[left + x] = pixels[static_cast<size_t>(i) * width + x];
    }
    return image;
  }
}

}  // namespace ole
