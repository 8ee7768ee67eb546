// Walking the two blocks of a display list record by record, every record
// checked to lie inside its block before it is read: the renderers of both
// map styles read their lists through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "unit_display_list.h"

namespace fenric_vector {

// The shape record at `offset` when it lies inside the block, with its points
// (and a polygon's flags) inside the record; group ends and the end record
// come back with only their size and kind.
std::optional<ShapeRecord> ValidShapeAt(const uint8_t* block, size_t block_size, size_t offset);

// The text bytes and the (unaligned) points of a text record, copied out of
// its block; the record must have come from ForEachLabelRecord.
struct LabelTextBuffer {
  std::vector<char> text;
  std::vector<POINT> points;

  void Read(const uint8_t* block, size_t offset, const LabelTextRecord& record) {
    const uint8_t* bytes = block + offset + kLabelTextHeaderSize;
    text.assign(bytes, bytes + record.text_length);
    points.resize(record.point_count);
    std::memcpy(points.data(), bytes + record.text_length, points.size() * sizeof(POINT));
  }
};

// Calls on_text(offset, record), on_mark(record) or on_shield(record) for the
// label records in order, until the end record, a record of no known kind, or
// one that would reach past the block. A text record's text and points lie
// inside the block.
template <typename OnText, typename OnMark, typename OnShield>
void ForEachLabelRecord(const UnitDisplayList& list, OnText on_text, OnMark on_mark, OnShield on_shield) {
  if (!list.labels) return;
  const size_t block_size = static_cast<size_t>(list.labels_size > 0 ? list.labels_size : 0);
  for (size_t offset = 0; block_size - offset >= sizeof(BlockMarkRecord);) {
    const int32_t kind = RecordKindAt(list.labels, offset);
    if (kind == kLabelText) {
      if (block_size - offset < kLabelTextHeaderSize) return;
      const auto text = ReadRecord<LabelTextRecord>(list.labels, offset);
      const size_t size = LabelTextRecordSize(text.text_length, text.point_count);
      if (size > block_size - offset) return;
      on_text(offset, text);
      offset += size;
    } else if (kind == kLabelMark || kind == kLabelShield) {
      if (block_size - offset < sizeof(LabelMarkRecord)) return;
      if (kind == kLabelMark) {
        on_mark(ReadRecord<LabelMarkRecord>(list.labels, offset));
      } else {
        on_shield(ReadRecord<LabelShieldRecord>(list.labels, offset));
      }
      offset += sizeof(LabelMarkRecord);
    } else {
      return;  // the end record, or a record no reader knows
    }
  }
}

}  // namespace fenric_vector
