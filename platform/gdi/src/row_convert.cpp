#include "row_convert.h"

#include <gdi/byte_vectors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi {
namespace {

void WidenPlain(const uint8_t* from, uint8_t* to, size_t n) {
  size_t i = 0;
  // Four bytes read a pixel, the fourth belonging to the next one; the last
  // pixel reads its own three, as the row may end there.
  for (; i + 1 < n; ++i) {
    uint32_t v;
    std::memcpy(&v, from + 3 * i, 4);
    v &= 0xFFFFFFu;
    std::memcpy(to + 4 * i, &v, 4);
  }
  for (; i < n; ++i) {
    uint32_t v = 0;
    std::memcpy(&v, from + 3 * i, 3);
    std::memcpy(to + 4 * i, &v, 4);
  }
}

void NarrowPlain(const uint8_t* from, uint8_t* to, size_t n) {
  size_t i = 0;
  // Four bytes written a pixel, the fourth overwritten by the next one.
  for (; i + 1 < n; ++i) std::memcpy(to + 3 * i, from + 4 * i, 4);
  for (; i < n; ++i) std::memcpy(to + 3 * i, from + 4 * i, 3);
}

template <size_t kBytes>
void LookUpPlain(const std::array<uint32_t, 256>& values, const uint8_t* from, uint8_t* to, size_t n) {
  size_t i = 0;
  if constexpr (kBytes == 3) {
    for (; i + 1 < n; ++i) std::memcpy(to + 3 * i, &values[from[i]], 4);
  }
  for (; i < n; ++i) std::memcpy(to + kBytes * i, &values[from[i]], kBytes);
}

#if defined(__x86_64__)

// Byte permutations of 64-byte vectors: one index a destination byte, and
// the mask of the destination bytes that take a byte at all.
struct BytePermutation {
  std::array<uint8_t, 64> index{};
  uint64_t mask = 0;
};

// 16 pixels of 3 bytes spread to 4 bytes, the fourth left 0.
constexpr BytePermutation kWiden = [] {
  BytePermutation p;
  for (int j = 0; j < 64; ++j) {
    if (j % 4 == 3) continue;
    p.index[static_cast<size_t>(j)] = static_cast<uint8_t>(3 * (j / 4) + j % 4);
    p.mask |= uint64_t{1} << j;
  }
  return p;
}();

// 16 pixels of 4 bytes packed to 48 bytes.
constexpr BytePermutation kNarrow = [] {
  BytePermutation p;
  for (int j = 0; j < 48; ++j) {
    p.index[static_cast<size_t>(j)] = static_cast<uint8_t>(4 * (j / 3) + j % 3);
    p.mask |= uint64_t{1} << j;
  }
  return p;
}();

// The looked-up bytes of 64 pixels come as three vectors, byte k of each
// pixel in vector k. Output vector `chunk` of pixels `bytes` wide takes its
// bytes 0 and 1 from the first two vectors in one permutation (`low`, the
// second vector's bytes counted from 64) and its bytes 2 from the third
// (`high`); any fourth byte stays 0.
struct Interleave {
  BytePermutation low, high;
};

template <int kBytes>
constexpr std::array<Interleave, kBytes> kInterleave = [] {
  std::array<Interleave, kBytes> chunks{};
  for (int chunk = 0; chunk < kBytes; ++chunk) {
    for (int j = 0; j < 64; ++j) {
      const int at = 64 * chunk + j;
      const int pixel = at / kBytes, byte = at % kBytes;
      const uint64_t bit = uint64_t{1} << j;
      Interleave& out = chunks[static_cast<size_t>(chunk)];
      if (byte < 2) {
        out.low.index[static_cast<size_t>(j)] = static_cast<uint8_t>(pixel + 64 * byte);
        out.low.mask |= bit;
      } else if (byte == 2) {
        out.high.index[static_cast<size_t>(j)] = static_cast<uint8_t>(pixel);
        out.high.mask |= bit;
      }
    }
  }
  return chunks;
}();

ZN_BYTE_VECTORS __m512i Load(const BytePermutation& p) { return _mm512_loadu_si512(p.index.data()); }

// Each row in groups of 16 pixels, the rest of it through the plain loop.
ZN_BYTE_VECTORS void WidenVector(const RowBlock& block) {
  const __m512i index = Load(kWiden);
  const size_t whole = block.n - block.n % 16;
  const uint8_t* from = block.from;
  uint8_t* to = block.to;
  for (size_t row = 0; row < block.rows; ++row, from += block.from_step, to += block.to_step) {
    for (size_t i = 0; i < whole; i += 16) {
      const __m512i in = _mm512_maskz_loadu_epi8((uint64_t{1} << 48) - 1, from + 3 * i);
      _mm512_storeu_si512(to + 4 * i, _mm512_mask_permutexvar_epi8(_mm512_setzero_si512(), kWiden.mask, index, in));
    }
    WidenPlain(from + 3 * whole, to + 4 * whole, block.n - whole);
  }
}

ZN_BYTE_VECTORS void NarrowVector(const RowBlock& block) {
  const __m512i index = Load(kNarrow);
  const size_t whole = block.n - block.n % 16;
  const uint8_t* from = block.from;
  uint8_t* to = block.to;
  for (size_t row = 0; row < block.rows; ++row, from += block.from_step, to += block.to_step) {
    for (size_t i = 0; i < whole; i += 16) {
      const __m512i in = _mm512_loadu_si512(from + 4 * i);
      _mm512_mask_storeu_epi8(to + 3 * i, kNarrow.mask, _mm512_mask_permutexvar_epi8(in, kNarrow.mask, index, in));
    }
    NarrowPlain(from + 4 * whole, to + 3 * whole, block.n - whole);
  }
}

// Each row in groups of 64 pixels, the rest of it through the plain loop.
template <int kBytes>
ZN_BYTE_VECTORS void LookUpVector(const std::array<std::array<uint8_t, 256>, 3>& planes,
                                  const std::array<uint32_t, 256>& values, const RowBlock& block) {
  // Held in registers for the whole block: the stores below could otherwise
  // alias them and have them loaded again for every group.
  const ByteTable first_plane = LoadByteTable(planes[0].data()), second_plane = LoadByteTable(planes[1].data()),
                  third_plane = LoadByteTable(planes[2].data());
  __m512i low[kBytes], high[kBytes];
  for (size_t chunk = 0; chunk < kBytes; ++chunk) {
    low[chunk] = Load(kInterleave<kBytes>[chunk].low);
    high[chunk] = Load(kInterleave<kBytes>[chunk].high);
  }
  const size_t whole = block.n - block.n % 64;
  const uint8_t* from = block.from;
  uint8_t* to = block.to;
  for (size_t row = 0; row < block.rows; ++row, from += block.from_step, to += block.to_step) {
    for (size_t i = 0; i < whole; i += 64) {
      const __m512i index = _mm512_loadu_si512(from + i);
      const __m512i first = LookUpBytes(first_plane, index);
      const __m512i second = LookUpBytes(second_plane, index);
      const __m512i third = LookUpBytes(third_plane, index);
      for (size_t chunk = 0; chunk < kBytes; ++chunk) {
        const Interleave& order = kInterleave<kBytes>[chunk];
        __m512i out = _mm512_maskz_permutex2var_epi8(order.low.mask, first, low[chunk], second);
        out = _mm512_mask_permutexvar_epi8(out, order.high.mask, high[chunk], third);
        _mm512_storeu_si512(to + kBytes * i + 64 * chunk, out);
      }
    }
    LookUpPlain<kBytes>(values, from + whole, to + kBytes * whole, block.n - whole);
  }
}

#endif

// Runs `run(from, to, n)` on each row of the block.
template <typename Run>
void EachRow(const RowBlock& block, Run run) {
  const uint8_t* from = block.from;
  uint8_t* to = block.to;
  for (size_t row = 0; row < block.rows; ++row, from += block.from_step, to += block.to_step) run(from, to, block.n);
}

}  // namespace

bool HasByteVectors() {
#if defined(__x86_64__)
  static const bool has = [] {
    // ZN_PLAIN_ROWS in the environment keeps to the plain loops, so that tests
    // check them on processors that would otherwise never run them.
    if (std::getenv("ZN_PLAIN_ROWS")) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
  }();
  return has;
#else
  return false;
#endif
}

void WidenRows(const RowBlock& block) {
#if defined(__x86_64__)
  if (HasByteVectors()) return WidenVector(block);
#endif
  EachRow(block, WidenPlain);
}

void NarrowRows(const RowBlock& block) {
#if defined(__x86_64__)
  if (HasByteVectors()) return NarrowVector(block);
#endif
  EachRow(block, NarrowPlain);
}

void PixelLookup::Rows(const RowBlock& block, int bytes) const {
#if defined(__x86_64__)
  if (bytes == 3 && HasByteVectors()) return LookUpVector<3>(planes_, values_, block);
  if (bytes == 4 && HasByteVectors()) return LookUpVector<4>(planes_, values_, block);
#endif
  using Plain = void (*)(const std::array<uint32_t, 256>&, const uint8_t*, uint8_t*, size_t);
  constexpr Plain kPlain[] = {LookUpPlain<1>, LookUpPlain<2>, LookUpPlain<3>, LookUpPlain<4>};
  const Plain plain = kPlain[std::clamp(bytes, 1, 4) - 1];
  EachRow(block, [&](const uint8_t* from, uint8_t* to, size_t n) { plain(values_, from, to, n); });
}

}  // namespace gdi
