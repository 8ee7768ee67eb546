#include "cache_key_coder.h"

#include <kernel/codepage.h>

#include <algorithm>
#include <array>

#include "cache_layout.h"

namespace cache {
namespace {

constexpr int kSymbolCount = 257;

// Code lengths in rank order: each group is `ones` 1 bits and a 0 bit, then
// `payload` bits counting up from 0 within the group.
struct CodeGroup {
  int count;
  int ones;
  int payload;
};
constexpr std::array<CodeGroup, 6> kGroups{{{8, 0, 3}, {16, 1, 4}, {32, 2, 5}, {64, 3, 6}, {128, 4, 7}, {9, 5, 8}}};
// The last group's codes are the longest.
constexpr size_t kLongestCode = kGroups.back().ones + 1 + kGroups.back().payload;

using CodeTable = std::array<CacheKeyCoder::Code, kSymbolCount>;

// Symbols ranked by their count in the sample text, most frequent first; the
// end symbol counts once for each of the two URLs; equal counts rank by
// symbol value.
CodeTable BuildCodeTable() {
  std::array<int, kSymbolCount> count{};
  for (unsigned char c : CacheKeyCoder::kSampleText) ++count[c];
  count[CacheKeyCoder::kEndSymbol] = 2;
  std::array<int, kSymbolCount> rank_order;
  for (int s = 0; s < kSymbolCount; ++s) rank_order[s] = s;
  std::stable_sort(rank_order.begin(), rank_order.end(), [&](int a, int b) { return count[a] > count[b]; });

  CodeTable table{};
  int rank = 0;
  for (const CodeGroup& group : kGroups) {
    const uint16_t prefix = static_cast<uint16_t>(((1u << group.ones) - 1) << 1);
    for (int i = 0; i < group.count; ++i, ++rank) {
      table[rank_order[rank]] = {static_cast<uint16_t>((prefix << group.payload) | i),
                                 static_cast<uint8_t>(group.ones + 1 + group.payload)};
    }
  }
  return table;
}

const CodeTable& Table() {
  static const CodeTable table = BuildCodeTable();
  return table;
}

}  // namespace

CacheKeyCoder::Code CacheKeyCoder::CodeOf(int symbol) { return Table()[symbol]; }

std::optional<CacheKey> CacheKeyCoder::FromUrl(std::u16string_view url) {
  const auto bytes = kernel::Utf16ToCp932(url);
  if (!bytes) return std::nullopt;
  return FromBytes(*bytes);
}

std::optional<CacheKey> CacheKeyCoder::FromBytes(std::string_view cp932) {
  // Every symbol takes at least 4 bits, so a text this long can never fit.
  if (cp932.size() >= 2 * kMaxKeyLength) return std::nullopt;
  CacheKey key;
  key.bytes.reserve(((cp932.size() + 1) * kLongestCode + 7) / 8);
  const CodeTable& table = Table();
  uint32_t pending = 0;  // bits not yet stored, right-aligned
  int pending_bits = 0;
  auto put = [&](int symbol) {
    const Code code = table[symbol];
    pending = (pending << code.length) | code.bits;
    pending_bits += code.length;
    while (pending_bits >= 8) {
      pending_bits -= 8;
      key.bytes.push_back(static_cast<uint8_t>(pending >> pending_bits));
    }
    pending &= (1u << pending_bits) - 1;
  };
  for (unsigned char c : cp932) put(c);
  put(kEndSymbol);
  if (pending_bits > 0) key.bytes.push_back(static_cast<uint8_t>(pending << (8 - pending_bits)));

  const size_t n = key.bytes.size();
  if (n < kMinKeyLength || n > kMaxKeyLength) return std::nullopt;
  const uint8_t* k = key.bytes.data();
  const int sum = static_cast<int8_t>(k[n - 9]) + static_cast<int8_t>(k[n - 3]);
  key.partition = static_cast<int>(static_cast<uint32_t>(sum) % kPartitionCount);
  key.bucket = static_cast<uint16_t>(LoadLE16(k + n - 3) % kBucketCount);
  key.hash = LoadLE32(k + n - 7);
  return key;
}

}  // namespace cache
