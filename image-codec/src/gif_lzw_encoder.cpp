/*
 * Turns colour indexes into the LZW data of a GIF image, appended to the caller's vector. The
 * constructor writes the code size and a clear code, Add may then be called repeatedly, and Finish
 * must come once at the end. Add grows the longest string the hash table knows and hands its code
 * to Put, which packs bits into a packet that FlushPacket writes out. Put also picks the next
 * code's width from next_code_, so the order of table changes and Put calls decides whether a
 * decoder stays in step.
 */
#include "gif_lzw_encoder.h"

namespace image_codec {
namespace {

constexpr int kMinCodeSize = 8;
constexpr int kClear = 1 << kMinCodeSize;
constexpr int kEnd = kClear + 1;
constexpr int kFirstFree = kClear + 2;
constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;
constexpr size_t kPacketBytes = 254;

// At 12 bits the limit is 4096, not 4095: next_code_ stops at 4096 and so can't push the width to
// 13.
int MaxCode(int width) { return width == kMaxWidth ? kMaxCodes : (1 << width) - 1; }

}  // namespace

GifLzwEncoder::GifLzwEncoder(std::vector<uint8_t>* out) : out_(out) {
  out_->push_back(kMinCodeSize);
  width_ = kMinCodeSize + 1;
  max_code_ = MaxCode(width_);
  ClearTable();
  Put(kClear);
}

void GifLzwEncoder::ClearTable() {
  keys_.fill(0);
  next_code_ = kFirstFree;
}

void GifLzwEncoder::Add(std::span<const uint8_t> indexes) {
  for (uint8_t c : indexes) {
    if (prefix_ < 0) {
      prefix_ = c;
      continue;
    }
    // Adding 1 keeps the pair (0, 0) apart from a free slot. Prefix 65 with index 66 gives key
    // 16707 and slot (65 + 1056) mod 5003 = 1121.
    const int32_t key = (prefix_ << 8 | c) + 1;
    int slot = (prefix_ + (c << 4)) % kSlots;  // (prefix + c * 16) mod 5003
    // As kSlots is prime, this step visits every slot. At most 3838 are in use, so the search
    // ends.
    const int step = slot == 0 ? 1 : kSlots - slot;
    while (keys_[slot] != 0 && keys_[slot] != key) {
      slot -= step;
      if (slot < 0) slot += kSlots;
    }
    if (keys_[slot] == key) {
      prefix_ = codes_[slot];
      continue;
    }
    // Written before the new entry is added, since a decoder learns that entry one code later.
    Put(prefix_);
    prefix_ = c;
    if (next_code_ < kMaxCodes) {
      keys_[slot] = key;
      codes_[slot] = static_cast<uint16_t>(next_code_++);
    } else {
      ClearTable();
      // The clear code itself still goes out at the old width; Put returns to 9 bits after it.
      clearing_ = true;
      Put(kClear);
    }
  }
}

void GifLzwEncoder::Finish() {
  if (prefix_ >= 0) Put(prefix_);
  Put(kEnd);
  // Put leaves fewer than 8 bits, which fill one last byte padded with zeros.
  if (buffered_ > 0) {
    packet_[packet_size_++] = static_cast<uint8_t>(buffer_);
    buffered_ = 0;
  }
  FlushPacket();
  out_->push_back(0);
}

void GifLzwEncoder::Put(int code) {
  buffer_ |= static_cast<uint32_t>(code) << buffered_;
  buffered_ += width_;
  while (buffered_ >= 8) {
    packet_[packet_size_++] = static_cast<uint8_t>(buffer_);
    buffer_ >>= 8;
    buffered_ -= 8;
    if (packet_size_ >= kPacketBytes) FlushPacket();
  }
  // The width follows the table after each code: back to 9 bits after a
  // clear, one bit more once the next free code no longer fits.
  if (clearing_) {
    width_ = kMinCodeSize + 1;
    max_code_ = MaxCode(width_);
    clearing_ = false;
  } else if (next_code_ > max_code_) {
    ++width_;
    max_code_ = MaxCode(width_);
  }
}

void GifLzwEncoder::FlushPacket() {
  // A sub-block of length 0 would end the image data early.
  if (packet_size_ == 0) return;
  out_->push_back(static_cast<uint8_t>(packet_size_));
  out_->insert(out_->end(), packet_.begin(), packet_.begin() + packet_size_);
  packet_size_ = 0;
}

}  // namespace image_codec
