// Little-endian reads that never leave the bytes they are given: a read past
// the end fails the reader and returns 0 from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gdi {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data, size_t offset = 0)
      : data_(data), pos_(offset), ok_(offset <= data.size()) {}

  uint8_t U8() { return Has(1) ? data_[pos_++] : 0; }
  uint16_t U16() {
    if (!Has(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | static_cast<uint32_t>(U16()) << 16;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // The next `n` bytes, or an empty span (and failure) when fewer remain.
  std::span<const uint8_t> Bytes(size_t n) {
    if (!Has(n)) return {};
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  void Skip(size_t n) { Bytes(n); }

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }

 private:
  bool Has(size_t n) {
    if (ok_ && n <= data_.size() - pos_) return true;
    ok_ = false;
    return false;
  }
  std::span<const uint8_t> data_;
  size_t pos_;
  bool ok_;
};

}  // namespace gdi
