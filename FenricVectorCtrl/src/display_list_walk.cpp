#include "display_list_walk.h"

std::optional<ShapeRecord> ValidShapeAt(const uint8_t* block, size_t blockSize, size_t offset) {
  if (offset > blockSize || blockSize - offset < sizeof(BlockMarkRecord)) return std::nullopt;
  const auto mark = ReadRecord<BlockMarkRecord>(block, offset);
  if (mark.kind == kShapeGroupEnd || mark.kind == kShapeEnd) {
    ShapeRecord end{};
    end.size = mark.size;
    end.kind = mark.kind;
    return end;
  }
  if (mark.size < static_cast<int32_t>(kShapeHeaderSize) || mark.size % 4 != 0 ||
      static_cast<size_t>(mark.size) > blockSize - offset) {
    return std::nullopt;
  }
  const auto record = ReadRecord<ShapeRecord>(block, offset);
  const size_t size = static_cast<size_t>(record.size);
  if (record.kind == kShapePolygon || record.kind == kShapePolyline) {
    const size_t pointsEnd = kShapeHeaderSize + 8 * size_t{record.pointCount};
    if (pointsEnd > size) return std::nullopt;
    if (record.kind == kShapePolygon &&
        (record.flagsOffset < 0 || static_cast<size_t>(record.flagsOffset) < pointsEnd ||
         static_cast<size_t>(record.flagsOffset) + record.pointCount > size)) {
      return std::nullopt;
    }
  }
  return record;
}
