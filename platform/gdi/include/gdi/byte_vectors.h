// Lookups of 64 bytes at a time in a table of 256 bytes, for the row kernels
// of drawing code on processors with byte permutations of 64-byte vectors.
// Code using them is compiled for those instructions with
// ZN_BYTE_VECTORS and runs only where HasByteVectors() says so; the variable
// ZN_PLAIN_ROWS in the environment turns it off.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZN_BYTE_VECTORS __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))
#endif

namespace gdi {

// Whether this processor (and the system) runs ZN_BYTE_VECTORS code.
bool HasByteVectors();

#if defined(__x86_64__)

// A table of 256 bytes as four vectors.
struct ByteTable {
  __m512i quarter[4];
};

ZN_BYTE_VECTORS inline ByteTable LoadByteTable(const uint8_t* table) {
  ByteTable t;
  for (int k = 0; k < 4; ++k) t.quarter[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}

// Lane j takes byte index[j] (its low six bits) of `bytes`. The unmasked
// intrinsic reads an uninitialised value in some compilers' headers.
ZN_BYTE_VECTORS inline __m512i PermuteBytes(__m512i index, __m512i bytes) {
  return _mm512_mask_permutexvar_epi8(bytes, ~__mmask64{0}, index, bytes);
}

// The table's byte for each of 64 indices: their low seven bits choose within
// a half of the table, their top bit which half.
ZN_BYTE_VECTORS inline __m512i LookUpBytes(const ByteTable& table, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], index, table.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(table.quarter[2], index, table.quarter[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

#endif

}  // namespace gdi
