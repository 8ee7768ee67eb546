// Inside the unit decoder: a bounds-checked reader of the body, bounds-checked
// writers of the work buffers, and the record decoders. Any broken bound
// throws UnitFormatError, which DecodeUnit turns into a failed unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "unit_decoder.h"

namespace fenric_vector {

struct UnitFormatError {};

[[noreturn]] inline void FailUnit() { throw UnitFormatError{}; }

class BodyReader {
 public:
  BodyReader(const uint8_t* data, size_t size, size_t position) : data_(data), size_(size), pos_(position) {
    if (position > size) FailUnit();
  }

  uint8_t Byte() {
    if (pos_ >= size_) FailUnit();
    return data_[pos_++];
  }
  // `count` bytes, returned in place.
  std::span<const uint8_t> Bytes(size_t count) {
    if (count > size_ - pos_) FailUnit();
    const std::span<const uint8_t> bytes(data_ + pos_, count);
    pos_ += count;
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
};

// Appends records to a fixed-size work buffer.
class RecordWriter {
 public:
  explicit RecordWriter(std::span<uint8_t> buffer) : buffer_(buffer) {}

  // Zeroed room for `bytes` more bytes at the write position; fails the unit
  // when the buffer cannot hold them. The position moves past them.
  uint8_t* Append(size_t bytes) {
    if (bytes > buffer_.size() - pos_) FailUnit();
    uint8_t* at = buffer_.data() + pos_;
    std::memset(at, 0, bytes);
    pos_ += bytes;
    return at;
  }
  template <typename Record>
  void AppendRecord(const Record& record) {
    std::memcpy(Append(sizeof record), &record, sizeof record);
  }

  size_t position() const { return pos_; }
  void Rewind(size_t position) { pos_ = position; }
  const uint8_t* data() const { return buffer_.data(); }

 private:
  std::span<uint8_t> buffer_;
  size_t pos_ = 0;
};

template <typename T>
inline void Store(uint8_t* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}

// A signed 4-bit value.
inline int32_t Nibble(uint8_t bits) { return (bits & 0x08) ? static_cast<int32_t>(bits & 0x0F) - 16 : bits & 0x0F; }

class UnitBodyDecoder {
 public:
  UnitBodyDecoder(UnitDecoder& decoder, int32_t real_scale, const uint8_t* body, size_t length);

  // Decodes the whole body into the decoder's work buffers; throws UnitFormatError.
  void Decode();

  const RecordWriter& shapes() const { return shapes_; }
  const RecordWriter& labels() const { return labels_; }

 private:
  // Shapes (unit_shape_parts.cpp).
  void DecodePolyline(uint8_t code);
  void DecodePolygon(uint8_t code);
  // Reads the parts of one feature; `first_fields` fills the first part's record.
  void DecodeGeometryParts(const ShapeRecord& first_fields, bool polygon, bool visible);
  // Reads one part's points into part_points_; returns the last-part bit and the point count.
  bool ReadGeometryPart(size_t& points);
  void FlagRepeatedVertices(size_t points, uint8_t* flags);
  void ExtendPolylineEnds(POINT* points, size_t n) const;
  POINT MapPoint(int32_t x, int32_t y) const;

  // Labels, marks and route shields (unit_label_parts.cpp).
  void DecodeLabel(uint8_t code);
  void DecodeMarksAndShields();
  bool DecodeLabelPart(uint8_t code, uint8_t object_class, bool visible, bool& first_pending);
  void AppendMark(POINT at, uint8_t mark_code);

  UnitDecoder& decoder_;
  const UnitCoordTable& coords_;
  int32_t real_scale_;
  BodyReader reader_;
  RecordWriter shapes_;
  RecordWriter labels_;
};

}  // namespace fenric_vector
