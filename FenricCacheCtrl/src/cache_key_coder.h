// The cache key of a URL: its code-page-932 bytes and an end symbol under a
// fixed prefix code, and the partition, bucket and hash taken from the coded
// bytes. Keys persist in the cache files, so the code never changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cache {

struct CacheKey {
  std::vector<uint8_t> bytes;  // the coded key, kMinKeyLength to kMaxKeyLength bytes
  int partition = 0;
  uint16_t bucket = 0;
  uint32_t hash = 0;
};

class CacheKeyCoder {
 public:
  // The two map server URLs whose character counts rank the symbols.
  static constexpr std::string_view kSampleText =
      "http://map.zendra.jp/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=12&Ypos=7"
      "http://map.zendra.jp/cgi-bin/GetMask.cgi?MeshCode=523971&Scale=5";
  static constexpr int kEndSymbol = 256;

  // The URL's key; nothing when the URL has a character code page 932 cannot
  // hold (two URLs must never share a key), or when its coded key is shorter
  // than the partition needs or longer than an entry's first block holds.
  static std::optional<CacheKey> FromUrl(std::u16string_view url);
  // The key of a URL already in code page 932.
  static std::optional<CacheKey> FromBytes(std::string_view cp932);

  // The code of one symbol (0-255 a byte value, kEndSymbol the end): its bits,
  // right-aligned, and their number.
  struct Code {
    uint16_t bits;
    uint8_t length;
  };
  static Code CodeOf(int symbol);
};

}  // namespace cache
