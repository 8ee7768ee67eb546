// The LZW coder of GIF image data at 8 bits per index: codes of 9 to 12
// bits (clear 256, end 257), least significant bit first, in data
// sub-blocks of 254 bytes. The table starts over with a clear code when its
// 4096 codes are used up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace image_codec {

class GifLzwEncoder {
 public:
  // Writes to `out` from the minimum code size byte on.
  explicit GifLzwEncoder(std::vector<uint8_t>* out);
  void Add(std::span<const uint8_t> indexes);
  // The last string, the end code and the empty sub-block.
  void Finish();

 private:
  static constexpr int kSlots = 5003;  // a prime a fifth above 4096

  void Put(int code);
  void FlushPacket();
  void ClearTable();

  std::vector<uint8_t>* out_;
  std::array<int32_t, kSlots> keys_;  // (prefix << 8 | index) + 1 of each used slot, 0 for free
  std::array<uint16_t, kSlots> codes_;
  int prefix_ = -1;
  int next_code_ = 0;
  int width_ = 0;
  int max_code_ = 0;
  bool clearing_ = false;
  uint32_t buffer_ = 0;
  int buffered_ = 0;
  std::array<uint8_t, 256> packet_;
  size_t packet_size_ = 0;
};

}  // namespace image_codec
