// The vector unit decoder: turns an unscrambled unit body into a display list
// of pixel-space records for the renderer of one map style.
//
// Every length, count, class index and coordinate in the body is checked; a
// unit that breaks any bound (truncated, a coordinate outside -512..767, a
// class index at or past its table's end, a text of 256 bytes, more records
// than the work buffers hold) fails as a whole and nothing of it is returned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <base/hresult.h>
#include <gdi/types.h>

#include "unit_class_tables.h"
#include "unit_coord_table.h"
#include "unit_display_list.h"

namespace fenric_vector {

enum class UnitDataKind : uint8_t { kNone = 0, kBase = 1, kCity = 2 };

// The pixels a decoder lays a unit out in: a unit of width x height pixels at
// magnification 1, and label sizes (character sizes and the offsets that
// follow from them) multiplied by label_numerator / label_denominator,
// truncated.
struct UnitCanvas {
  int32_t width;
  int32_t height;
  int32_t label_numerator;
  int32_t label_denominator;
};

// Map style 0 draws on a 320 x 240 canvas; any other style on 960 x 720,
// with three times the character size.
UnitCanvas CanvasOfStyle(int32_t map_style);

// A unit drawn into a device context at width x height device pixels: label
// sizes grow with the width, as the unit picture's 320 pixels grow to it.
inline UnitCanvas DeviceCanvas(int32_t width, int32_t height) { return UnitCanvas{width, height, width, 320}; }

// The decoder state each renderer carries: class tables of the current data
// kind, the palette, the visibility of object classes and marks, the width of
// "あ" in each note-font slot, the coordinate tables of the renderer's canvas,
// and work buffers of its own (two renderers may decode on two threads).
class UnitDecoder {
 public:
  static constexpr size_t kShapeBufferSize = 143360;
  static constexpr size_t kLabelBufferSize = 61440;
  static constexpr size_t kFontSlots = 16;

  explicit UnitDecoder(int32_t map_style) : UnitDecoder(CanvasOfStyle(map_style)) {}
  explicit UnitDecoder(const UnitCanvas& canvas);

  // 256 entries owned by the caller, indexed by object class.
  void SetPalette(const COLORREF* palette) { palette_ = palette; }
  void SetClassVisible(uint8_t object_class, bool visible) { class_visible_[object_class] = visible; }
  void SetMarkVisible(uint8_t mark_code, bool visible) { mark_visible_[mark_code] = visible; }
  // Width in pixels of "あ" in the note font of `slot` (0..15); 0 for a slot without a font.
  void SetCharWidth(size_t slot, int32_t width);
  // Selects the class tables of a data kind (line table A and the label table in every case).
  void SelectDataKind(UnitDataKind kind);

  UnitCoordTable& coords() { return coords_; }
  const UnitCoordTable& coords() const { return coords_; }
  UnitDataKind data_kind() const { return data_kind_; }
  const COLORREF* palette() const { return palette_; }
  bool class_visible(uint8_t object_class) const { return class_visible_[object_class]; }
  bool mark_visible(uint8_t mark_code) const { return mark_visible_[mark_code]; }
  // The slot's width, or slot 0's when the slot has no font.
  int32_t char_width(size_t slot) const;

 private:
  friend class UnitBodyDecoder;

  UnitCoordTable coords_;
  int32_t label_numerator_;
  int32_t label_denominator_;
  ClassTable line_table_a_;
  ClassTable line_table_b_;
  ClassTable area_table_;
  ClassTable label_table_;
  const COLORREF* palette_ = nullptr;
  std::array<bool, 256> class_visible_;
  std::array<bool, 256> mark_visible_;
  UnitDataKind data_kind_ = UnitDataKind::kNone;
  std::array<int32_t, kFontSlots> char_widths_{};

  // Work areas reused by every decoding.
  std::vector<uint8_t> shape_buffer_;
  std::vector<uint8_t> label_buffer_;
  std::vector<POINT> part_points_;      // unit-local points of one geometry part
  std::vector<uint64_t> vertex_order_;  // polygon vertices sorted by coordinates
};

// What the decoder needs of a unit request.
struct UnitRequest {
  int32_t unit_x = 0;
  int32_t unit_y = 0;
  int32_t real_scale = 0;
  int32_t magnification = 1;  // 1, 2, 4, 8, 16 or 32
  bool city = false;
  bool fallback = false;
};

// The allocator of the two blocks; tests replace it to reach the failure path.
struct UnitBlockAllocator {
  void* (*allocate)(size_t bytes);
  void (*free)(void* block);
};
extern const UnitBlockAllocator kTaskMemoryAllocator;  // CoTaskMemAlloc / CoTaskMemFree

// Decodes `length` unscrambled bytes at `body` with `decoder` (the decoder of
// the renderer of the current map style): selects the request's magnification
// and data kind, decodes, and fills `out` with two blocks of exactly the bytes
// written. S_OK; E_FAIL for a unit that breaks a bound, an unsupported
// magnification, a decoder without a palette or a block that cannot be
// allocated (`out` is then cleared and owns nothing); E_POINTER for a null `out`.
HRESULT DecodeUnit(UnitDecoder& decoder, const UnitRequest& request, const uint8_t* body, size_t length,
                   UnitDisplayList* out, const UnitBlockAllocator& allocator = kTaskMemoryAllocator);

}  // namespace fenric_vector
