// A decoded vector unit: a header and two blocks of pixel-space records, the
// shapes and the labels, in task memory owned by whoever holds the list.
//
// Records start on 4-byte boundaries; each layout below is the exact byte
// image of a record's fixed part (no implicit padding, reserved bytes are 0).
// Blocks are plain bytes: copy a record's fixed part out with ReadRecord
// instead of casting a pointer into the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <gdi/types.h>

namespace fenric_vector {

struct UnitDisplayList {
  int32_t unit_x = 0;
  int32_t unit_y = 0;
  int32_t real_scale = 0;
  int32_t width_px = 0;   // m x W
  int32_t height_px = 0;  // m x H
  int32_t magnification = 0;
  uint8_t* shapes = nullptr;
  int32_t shapes_size = 0;
  uint8_t* labels = nullptr;
  int32_t labels_size = 0;
  uint8_t fallback = 0;  // 1 when a coarser unit is drawn larger for virtual zoom
};

// Frees both blocks with CoTaskMemFree and clears the list.
void FreeUnitDisplayList(UnitDisplayList& list);

enum ShapeKind : int32_t {
  kShapePolygon = 0,
  kShapePolyline = 1,
  kShapeGroupEnd = 5,
  kShapeEnd = 6,
};

// A polygon or polyline part; `point_count` POINTs follow it, and for a polygon
// one vertex-flag byte per point at `flags_offset`, padded to a multiple of 4.
struct ShapeRecord {
  int32_t size;   // bytes of the whole record
  int32_t kind;   // ShapeKind
  uint8_t first;  // 1 on the first part of a feature
  uint8_t code;
  uint8_t object_class;  // first part only
  uint8_t pen_width;     // polylines, first part only: 1 or 2
  int32_t patterned;     // polylines, first part only
  COLORREF line_color;   // polylines, first part only
  COLORREF fill_color;   // polygons, first part only
  uint16_t point_count;
  uint16_t reserved0;
  int32_t flags_offset;  // polygons: byte offset of the vertex flags from the record start
  uint8_t cased;         // polylines of line table A
  uint8_t reserved1[7];
};

// Group ends and the end of either block; the shape block's end record holds
// its size, the label block's leaves it 0.
struct BlockMarkRecord {
  int32_t size;
  int32_t kind;
  int32_t reserved;
};

enum LabelKind : int32_t {
  kLabelText = 2,
  kLabelMark = 3,
  kLabelShield = 4,
  kLabelEnd = 6,
};

// A text part; its text bytes follow, then `point_count` unaligned POINTs, the
// record padded to a multiple of 4.
struct LabelTextRecord {
  int32_t size;  // always 0: a reader steps by kind and lengths
  int32_t kind;
  uint8_t first;
  uint8_t code;
  uint8_t object_class;  // first part only
  uint8_t reserved0;
  int32_t anchor_x;
  int32_t anchor_y;
  uint8_t no_anchor;  // 0: the anchor is the label's reference point; 255: none
  uint8_t char_size;
  uint8_t vertical;
  uint8_t text_length;
  uint8_t point_count;
  uint8_t line_break;  // index of the first line feed, 255 for none
  uint8_t placement;
  uint8_t reserved1;
  COLORREF color;  // first part only
};

struct LabelMarkRecord {
  int32_t size;
  int32_t kind;
  uint8_t first;
  uint8_t reserved0[3];
  int32_t x;
  int32_t y;
  uint16_t mark_code;
  uint16_t reserved1;
};

struct LabelShieldRecord {
  int32_t size;
  int32_t kind;
  uint8_t first;
  uint8_t reserved0[3];
  int32_t x;
  int32_t y;
  uint8_t shield_kind;
  uint8_t reserved1;
  uint16_t number;
};

static_assert(sizeof(ShapeRecord) == 40 && offsetof(ShapeRecord, line_color) == 16 &&
              offsetof(ShapeRecord, point_count) == 24 && offsetof(ShapeRecord, flags_offset) == 28 &&
              offsetof(ShapeRecord, cased) == 32);
static_assert(sizeof(BlockMarkRecord) == 12);
static_assert(sizeof(LabelTextRecord) == 32 && offsetof(LabelTextRecord, anchor_x) == 12 &&
              offsetof(LabelTextRecord, no_anchor) == 20 && offsetof(LabelTextRecord, color) == 28);
static_assert(sizeof(LabelMarkRecord) == 24 && offsetof(LabelMarkRecord, mark_code) == 20);
static_assert(sizeof(LabelShieldRecord) == 24 && offsetof(LabelShieldRecord, shield_kind) == 20 &&
              offsetof(LabelShieldRecord, number) == 22);

inline constexpr size_t kShapeHeaderSize = sizeof(ShapeRecord);
inline constexpr size_t kLabelTextHeaderSize = sizeof(LabelTextRecord);

inline constexpr size_t PadTo4(size_t n) { return (n + 3) & ~size_t{3}; }

// Bytes of a polyline or polygon record of `points` points.
inline constexpr size_t PolylineRecordSize(size_t points) { return kShapeHeaderSize + 8 * points; }
inline constexpr size_t PolygonRecordSize(size_t points) { return kShapeHeaderSize + 8 * points + PadTo4(points); }
inline constexpr size_t LabelTextRecordSize(size_t text_length, size_t points) {
  return PadTo4(kLabelTextHeaderSize + text_length + 8 * points);
}

// The fixed part of a record (or a POINT) at `offset` of a block.
template <typename Record>
Record ReadRecord(const uint8_t* block, size_t offset) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record record;
  std::memcpy(&record, block + offset, sizeof record);
  return record;
}

// The kind word of the record at `offset`.
inline int32_t RecordKindAt(const uint8_t* block, size_t offset) { return ReadRecord<int32_t>(block, offset + 4); }

}  // namespace fenric_vector
