// The parts of a ".gif" stream that every GIF reader shares: the logical
// screen, colour tables, extensions, image descriptors, interlaced row order
// and the LZW decoder. Each reads only through a ByteReader, so nothing
// leaves the bytes given; how the images land in a bitmap is the caller's.
#pragma once

#include <gdi/bitmap.h>
#include <gdi/byte_reader.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gdi {

inline constexpr uint8_t kGifExtension = 0x21;
inline constexpr uint8_t kGifImage = 0x2C;
inline constexpr uint8_t kGifTrailer = 0x3B;
inline constexpr uint8_t kGifGraphicControl = 0xF9;

struct GifScreen {
  int width = 0;
  int height = 0;
  uint8_t background = 0;
  std::vector<RGBQUAD> colors;  // the global table; empty when there is none
};

struct GifImageHead {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<RGBQUAD> colors;  // the local table; empty when there is none
};

// The signature (six bytes beginning "GIF8"), the logical screen descriptor
// and the global colour table. nullopt when any of them is short or wrong.
std::optional<GifScreen> ReadGifScreen(ByteReader& in);

// An image descriptor and its local colour table, read after the 0x2C that
// starts it. nullopt when short.
std::optional<GifImageHead> ReadGifImageHead(ByteReader& in);

// An extension read after the 0x21 that starts it: the label, then every
// data sub-block up to the empty one, however many there are. A graphic
// control extension whose transparency flag is set stores its colour index
// in `transparent`. False when the stream ends first.
bool SkipGifExtension(ByteReader& in, int* transparent);

// The rows of an image of `height` rows in the order its data gives them:
// top down, or with `interlaced` every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> GifRowOrder(int height, bool interlaced);

struct GifLzwResult {
  enum class Status {
    kEnd,          // the end code came and the sub-blocks were read to the empty one
    kDataEnded,    // the stream ended first; what was decoded stays
    kBadCodeSize,  // the minimum code size byte is outside 2 to 9
  };
  Status status = Status::kDataEnded;
  size_t pixels = 0;  // colour indexes written to the output
  // Codes the table did not hold yet: a code above the next free one (taken
  // as the previous string and its first index again, as the next free code
  // stands for) or a first code after a clear that is no single index (taken
  // as index 0). Strict readers refuse images that have any.
  int bad_codes = 0;
};

// The image data that follows an image descriptor: the minimum code size
// byte, then LZW codes (least significant bit first) in data sub-blocks.
// Decodes into `out` in the stream's order until the end code; indexes past
// the end of `out` are dropped. After the end code the remaining sub-blocks
// are skipped up to the empty one, so padding is never taken for a block.
GifLzwResult DecodeGifImageData(ByteReader& in, std::span<uint8_t> out);

}  // namespace gdi
