/*
 * Checks one shape record in stages, first the mark with its size and kind, then the arrays behind
 * its header, so that callers can read points and flags without bounds checks of their own.
 */
#include "display_list_walk.h"

namespace fenric_vector {

std::optional<ShapeRecord> ValidShapeAt(const uint8_t* block, size_t block_size, size_t offset) {
  // The offset is compared first because the unsigned subtraction would wrap past the block's end.
  if (offset > block_size || block_size - offset < sizeof(BlockMarkRecord)) return std::nullopt;
  const auto mark = ReadRecord<BlockMarkRecord>(block, offset);
  if (mark.kind == kShapeGroupEnd || mark.kind == kShapeEnd) {
    ShapeRecord end{};
    end.size = mark.size;
    end.kind = mark.kind;
    return end;
  }
  if (mark.size < static_cast<int32_t>(kShapeHeaderSize) || mark.size % 4 != 0 ||
      static_cast<size_t>(mark.size) > block_size - offset) {
    return std::nullopt;
  }
  const auto record = ReadRecord<ShapeRecord>(block, offset);
  const size_t size = static_cast<size_t>(record.size);
  if (record.kind == kShapePolygon || record.kind == kShapePolyline) {
    // Points take 8 bytes each, so three end 24 bytes past the header; a polygon's flags, one byte
    // per point, may start there at the earliest.
    const size_t points_end = kShapeHeaderSize + 8 * size_t{record.point_count};
    if (points_end > size) return std::nullopt;
    if (record.kind == kShapePolygon &&
        (record.flags_offset < 0 || static_cast<size_t>(record.flags_offset) < points_end ||
         static_cast<size_t>(record.flags_offset) + record.point_count > size)) {
      return std::nullopt;
    }
  }
  return record;
}

}  // namespace fenric_vector
