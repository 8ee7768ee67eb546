// GIF stream parts and the LZW decoder shared by picture loading and the
// image codec.
#include <gdi/gif_file.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace gdi {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;
constexpr int kMinCodeSize = 2;
constexpr int kMaxCodeSize = 9;

std::optional<std::vector<RGBQUAD>> ReadColorTable(ByteReader& in, uint8_t flags) {
  const size_t count = size_t{2} << (flags & 7);
  auto table = in.Bytes(count * 3);
  if (!in.ok()) return std::nullopt;
  std::vector<RGBQUAD> colors(count);
  for (size_t i = 0; i < count; ++i) colors[i] = RGBQUAD{table[i * 3 + 2], table[i * 3 + 1], table[i * 3], 0};
  return colors;
}

// Codes of a given width taken least significant bit first from the data
// sub-blocks. A sub-block cut short by the end of the stream still gives
// the bytes it has.
class CodeReader {
 public:
  explicit CodeReader(ByteReader& in) : in_(in) {}

  // The next code, or -1 when the sub-blocks or the stream have ended.
  int Next(int width) {
    while (bits_ < width) {
      if (pos_ == block_.size() && !NextBlock()) return -1;
      buffer_ |= static_cast<uint32_t>(block_[pos_++]) << bits_;
      bits_ += 8;
    }
    int code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return code;
  }

  // Skips the rest of the sub-blocks; true when the empty one was reached.
  bool Drain() {
    pos_ = block_.size();
    while (NextBlock()) pos_ = block_.size();
    return terminated_;
  }

  bool terminated() const { return terminated_; }

 private:
  bool NextBlock() {
    if (terminated_ || failed_) return false;
    uint8_t size = in_.U8();
    if (!in_.ok()) {
      failed_ = true;
      return false;
    }
    if (size == 0) {
      terminated_ = true;
      return false;
    }
    const size_t available = std::min<size_t>(size, in_.remaining());
    block_ = in_.Bytes(available);
    failed_ = available < size;
    pos_ = 0;
    return !block_.empty();
  }

  ByteReader& in_;
  std::span<const uint8_t> block_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  int bits_ = 0;
  bool terminated_ = false;
  bool failed_ = false;
};

// The string table: each code's previous code, last index, first index and
// length, so a string is written back to front straight into the output.
struct StringTable {
  std::array<uint16_t, kMaxCodes> prefix;
  std::array<uint8_t, kMaxCodes> suffix;
  std::array<uint8_t, kMaxCodes> first;
  std::array<uint16_t, kMaxCodes> length;
};

class Output {
 public:
  explicit Output(std::span<uint8_t> out) : out_(out) {}

  // The string of `code`, then `tail` when it is 0-255.
  void Put(const StringTable& table, int code, int tail) {
    const size_t extra = tail >= 0 ? 1 : 0;
    const size_t total = table.length[code] + extra;
    uint8_t* target = out_.data() + written_;
    const bool fits = total <= out_.size() - written_;
    if (!fits) target = spill_.data();
    size_t i = total;
    if (extra) target[--i] = static_cast<uint8_t>(tail);
    for (int k = code; i > 0; k = table.prefix[k]) target[--i] = table.suffix[k];
    if (fits) {
      written_ += total;
      return;
    }
    // What fits of a string that runs past the end (nothing, for an image
    // without pixels).
    const size_t room = out_.size() - written_;
    if (room > 0) std::memcpy(out_.data() + written_, spill_.data(), room);
    written_ += room;
  }

  size_t written() const { return written_; }

 private:
  std::span<uint8_t> out_;
  size_t written_ = 0;
  std::array<uint8_t, kMaxCodes + 1> spill_;
};

}  // namespace

std::optional<GifScreen> ReadGifScreen(ByteReader& in) {
  auto signature = in.Bytes(6);
  if (!in.ok() || std::memcmp(signature.data(), "GIF8", 4) != 0) return std::nullopt;
  GifScreen screen;
  screen.width = in.U16();
  screen.height = in.U16();
  const uint8_t flags = in.U8();
  screen.background = in.U8();
  in.Skip(1);  // aspect ratio
  if (!in.ok()) return std::nullopt;
  if (flags & 0x80) {
    auto colors = ReadColorTable(in, flags);
    if (!colors) return std::nullopt;
    screen.colors = std::move(*colors);
  }
  return screen;
}

std::optional<GifImageHead> ReadGifImageHead(ByteReader& in) {
  GifImageHead head;
  head.left = in.U16();
  head.top = in.U16();
  head.width = in.U16();
  head.height = in.U16();
  const uint8_t flags = in.U8();
  if (!in.ok()) return std::nullopt;
  head.interlaced = (flags & 0x40) != 0;
  if (flags & 0x80) {
    auto colors = ReadColorTable(in, flags);
    if (!colors) return std::nullopt;
    head.colors = std::move(*colors);
  }
  return head;
}

bool SkipGifExtension(ByteReader& in, int* transparent) {
  const uint8_t label = in.U8();
  bool first_block = true;
  for (;;) {
    const uint8_t size = in.U8();
    if (!in.ok()) return false;
    if (size == 0) return true;
    auto block = in.Bytes(size);
    if (!in.ok()) return false;
    // Graphic control: flags, delay (2 bytes), transparent index.
    if (first_block && label == kGifGraphicControl && size >= 4 && (block[0] & 1) && transparent)
      *transparent = block[3];
    first_block = false;
  }
}

std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(std::max(height, 0));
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

GifLzwResult DecodeGifImageData(ByteReader& in, std::span<uint8_t> out) {
  GifLzwResult result;
  const int min_code_size = in.U8();
  if (!in.ok()) return result;
  if (min_code_size < kMinCodeSize || min_code_size > kMaxCodeSize) {
    result.status = GifLzwResult::Status::kBadCodeSize;
    return result;
  }
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  const int first_free = clear + 2;
  auto table = std::make_unique<StringTable>();
  for (int i = 0; i < clear; ++i) {
    table->suffix[i] = table->first[i] = static_cast<uint8_t>(i);
    table->length[i] = 1;
    table->prefix[i] = 0;
  }
  auto output = std::make_unique<Output>(out);
  CodeReader codes(in);
  int width = min_code_size + 1;
  int next = first_free;
  int previous = -1;
  for (;;) {
    int code = codes.Next(width);
    if (code < 0) break;
    if (code == clear) {
      width = min_code_size + 1;
      next = first_free;
      previous = -1;
      continue;
    }
    if (code == end) {
      codes.Drain();
      break;
    }
    if (previous < 0) {
      if (code >= clear) {
        ++result.bad_codes;
        code = 0;
      }
      output->Put(*table, code, -1);
      previous = code;
      continue;
    }
    const bool known = code < next;
    if (!known && code > next) ++result.bad_codes;
    const uint8_t head = known ? table->first[code] : table->first[previous];
    if (known) {
      output->Put(*table, code, -1);
    } else {
      output->Put(*table, previous, head);
    }
    if (next < kMaxCodes) {
      table->prefix[next] = static_cast<uint16_t>(previous);
      table->suffix[next] = head;
      table->first[next] = table->first[previous];
      table->length[next] = static_cast<uint16_t>(table->length[previous] + 1);
      // A code the table did not hold stands for the entry just made.
      previous = known ? code : next;
      ++next;
      if (next == (1 << width) && width < kMaxCodeWidth) ++width;
    } else {
      previous = code;
    }
  }
  result.pixels = output->written();
  result.status = codes.terminated() ? GifLzwResult::Status::kEnd : GifLzwResult::Status::kDataEnded;
  return result;
}

}  // namespace gdi
