#include "reduce_canvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <gdi/byte_vectors.h>

namespace fenric_vector {

void ReductionTables::Build(const COLORREF* palette) {
  for (size_t i = 0; i < exact_.size(); ++i) {
    const uint32_t blue = (palette[i] >> 16) & 0xFF;
    const uint32_t green = (palette[i] >> 8) & 0xFF;
    const uint32_t red = palette[i] & 0xFF;
    exact_[i] = blue | green << 8 | red << 16;
    eighth_[i] = blue >> 3 | (green >> 3) << 8 | (red >> 3) << 16;
    channels_[0][i] = static_cast<uint8_t>(blue);
    channels_[1][i] = static_cast<uint8_t>(green);
    channels_[2][i] = static_cast<uint8_t>(red);
  }
}

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

constexpr uint64_t kEveryByte = 0x0101010101010101u;

// Zero exactly when the 24 bytes (eight blocks' columns) of the three rows at
// `x` all hold `k`.
uint64_t TwentyFourDiffer(const uint8_t* bottom, const uint8_t* middle, const uint8_t* top, uint8_t k) {
  const uint64_t want = kEveryByte * k;
  uint64_t differ = 0;
  for (const uint8_t* row : {bottom, middle, top}) {
    for (size_t word = 0; word < 3; ++word) {
      uint64_t bytes;
      std::memcpy(&bytes, row + 8 * word, 8);
      differ |= bytes ^ want;
    }
  }
  return differ;
}

// Stores eight pixels of the 3-byte `value`: 24 bytes in three words.
void StoreEight(uint8_t* pixels, uint64_t value) {
  const uint64_t words[3] = {value | value << 24 | value << 48, value >> 16 | value << 8 | value << 32 | value << 56,
                             value >> 8 | value << 16 | value << 40};
  std::memcpy(pixels, words, sizeof words);
}

void Store(uint8_t* pixel, uint32_t value) {
  pixel[0] = static_cast<uint8_t>(value);
  pixel[1] = static_cast<uint8_t>(value >> 8);
  pixel[2] = static_cast<uint8_t>(value >> 16);
}

#if defined(__x86_64__)

// A group is 21 blocks: 63 canvas bytes of each of its three rows, loaded as
// 64-byte vectors whose last byte is 0.
constexpr int kVectorGroup = 21;
constexpr __mmask64 kGroupBytes = (uint64_t{1} << 63) - 1;

// Byte permutations: lane j takes byte index[j] of a vector.
using ByteIndex = std::array<uint8_t, 64>;

// Lane c takes byte 3c + k, the k-th column of block c.
constexpr ByteIndex ColumnOfBlocks(int k) {
  ByteIndex index{};
  for (int c = 0; c < kVectorGroup; ++c) index[static_cast<size_t>(c)] = static_cast<uint8_t>(3 * c + k);
  return index;
}
constexpr std::array<ByteIndex, 3> kColumn = {ColumnOfBlocks(0), ColumnOfBlocks(1), ColumnOfBlocks(2)};

// Byte j of a row takes the first byte of its block.
constexpr ByteIndex kBlockStart = [] {
  ByteIndex index{};
  for (int j = 0; j < 63; ++j) index[static_cast<size_t>(j)] = static_cast<uint8_t>(j / 3 * 3);
  return index;
}();

// Output byte j is value j % 3 of pixel j / 3: blue and green from the first
// two vectors (green counted from 64), red from the third.
constexpr ByteIndex kBlueGreen = [] {
  ByteIndex index{};
  for (int j = 0; j < 63; ++j) index[static_cast<size_t>(j)] = static_cast<uint8_t>(j / 3 + (j % 3 == 1 ? 64 : 0));
  return index;
}();
constexpr ByteIndex kRed = [] {
  ByteIndex index{};
  for (int j = 0; j < 63; ++j) index[static_cast<size_t>(j)] = static_cast<uint8_t>(j / 3);
  return index;
}();

// Bits of the lanes j with j % 3 == r among the group's 63.
constexpr uint64_t EveryThird(int r) {
  uint64_t bits = 0;
  for (int j = r; j < 63; j += 3) bits |= uint64_t{1} << j;
  return bits;
}

ZN_BYTE_VECTORS __m512i LoadIndex(const ByteIndex& index) { return _mm512_loadu_si512(index.data()); }

// Each byte shifted right by 3.
ZN_BYTE_VECTORS __m512i Eighths(__m512i bytes) {
  return _mm512_and_si512(_mm512_srli_epi16(bytes, 3), _mm512_set1_epi8(0x1F));
}

#endif

}  // namespace

#if defined(__x86_64__)

// Each group's three rows are compared with the first byte of each block:
// a block whose nine bytes all match is one index. Every value of the other
// blocks is summed in eighths: the rows' bytes are looked up per colour
// value, shifted right by 3 and added, then the three columns of each block.
ZN_BYTE_VECTORS int ReductionTables::ReduceGroups(const uint8_t* bottom, const uint8_t* middle, const uint8_t* top,
                                                  uint8_t* row, int out_width) const {
  const gdi::ByteTable tables[3] = {gdi::LoadByteTable(channels_[0].data()), gdi::LoadByteTable(channels_[1].data()),
                                    gdi::LoadByteTable(channels_[2].data())};
  const __m512i block_start = LoadIndex(kBlockStart);
  const __m512i columns[3] = {LoadIndex(kColumn[0]), LoadIndex(kColumn[1]), LoadIndex(kColumn[2])};
  const __m512i blue_green = LoadIndex(kBlueGreen), red = LoadIndex(kRed);
  constexpr __mmask64 kNotTopRight = ~EveryThird(2);
  constexpr uint64_t kFirstOfBlock = EveryThird(0);
  constexpr __mmask64 kRedBytes = EveryThird(2);
  int c = 0;
  for (; c + kVectorGroup <= out_width; c += kVectorGroup) {
    const size_t x = 3 * static_cast<size_t>(c);
    const __m512i rows[3] = {_mm512_maskz_loadu_epi8(kGroupBytes, bottom + x),
                             _mm512_maskz_loadu_epi8(kGroupBytes, middle + x),
                             _mm512_maskz_loadu_epi8(kGroupBytes, top + x)};
    const __m512i first = gdi::PermuteBytes(block_start, rows[0]);
    const uint64_t same = _mm512_mask_cmpeq_epi8_mask(kGroupBytes, rows[0], first) &
                          _mm512_cmpeq_epi8_mask(rows[1], first) & _mm512_cmpeq_epi8_mask(rows[2], first);
    // Block c is uniform when bits 3c, 3c + 1 and 3c + 2 are all set.
    const __mmask64 uniform = _pext_u64(same & same >> 1 & same >> 2, kFirstOfBlock);
    __m512i value[3];
    for (int channel = 0; channel < 3; ++channel) {
      const __m512i exact = gdi::LookUpBytes(tables[channel], rows[0]);
      __m512i sum = _mm512_add_epi8(Eighths(exact), Eighths(gdi::LookUpBytes(tables[channel], rows[1])));
      sum = _mm512_mask_add_epi8(sum, kNotTopRight, sum, Eighths(gdi::LookUpBytes(tables[channel], rows[2])));
      __m512i blocks = gdi::PermuteBytes(columns[0], sum);
      blocks = _mm512_add_epi8(blocks, gdi::PermuteBytes(columns[1], sum));
      blocks = _mm512_add_epi8(blocks, gdi::PermuteBytes(columns[2], sum));
      value[channel] = _mm512_mask_permutexvar_epi8(blocks, uniform, columns[0], exact);
    }
    __m512i out = _mm512_permutex2var_epi8(value[0], blue_green, value[1]);
    out = _mm512_mask_permutexvar_epi8(out, kRedBytes, red, value[2]);
    _mm512_mask_storeu_epi8(row + x, kGroupBytes, out);
  }
  return c;
}

#else

int ReductionTables::ReduceGroups(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int) const { return 0; }

#endif

[[gnu::always_inline]] inline void ReductionTables::ReduceBlock(const uint8_t* bottom, const uint8_t* middle,
                                                                const uint8_t* top, size_t x, uint8_t* row) const {
  const uint8_t k = bottom[x];
  const unsigned differing = (bottom[x + 1] ^ k) | (bottom[x + 2] ^ k) | (middle[x] ^ k) | (middle[x + 1] ^ k) |
                             (middle[x + 2] ^ k) | (top[x] ^ k) | (top[x + 1] ^ k) | (top[x + 2] ^ k);
  // The top-right pixel (top[x + 2]) is left out of the sum.
  Store(row + x, differing == 0
                     ? exact_[k]
                     : eighth_[k] + eighth_[bottom[x + 1]] + eighth_[bottom[x + 2]] + eighth_[middle[x]] +
                           eighth_[middle[x + 1]] + eighth_[middle[x + 2]] + eighth_[top[x]] + eighth_[top[x + 1]]);
}

void ReductionTables::Reduce(const uint8_t* canvas, size_t canvas_stride, uint8_t* out, size_t out_stride,
                             int out_width, int out_height) const {
  // Eight pixels whose blocks are all one index (most of a map: land, sea,
  // the inside of areas) are checked and stored a word at a time.
  constexpr int kGroup = 8;
  for (int r = 0; r < out_height; ++r) {
    const uint8_t* bottom = canvas + canvas_stride * (3 * static_cast<size_t>(r));
    const uint8_t* middle = bottom + canvas_stride;
    const uint8_t* top = middle + canvas_stride;
    uint8_t* row = out + out_stride * static_cast<size_t>(r);
    const int reduced = gdi::HasByteVectors() ? ReduceGroups(bottom, middle, top, row, out_width) : 0;
    for (int c = reduced; c < out_width; c += kGroup) {
      const size_t x = 3 * static_cast<size_t>(c);
      if (c + kGroup <= out_width && TwentyFourDiffer(bottom + x, middle + x, top + x, bottom[x]) == 0) {
        StoreEight(row + x, exact_[bottom[x]]);
        continue;
      }
      for (int i = c; i < std::min(c + kGroup, out_width); ++i)
        ReduceBlock(bottom, middle, top, 3 * static_cast<size_t>(i), row);
    }
  }
}

}  // namespace fenric_vector
