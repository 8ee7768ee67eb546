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

#include <gdi/types.h>

#include "unit_class_tables.h"
#include "unit_coord_table.h"
#include "unit_display_list.h"

enum class UnitDataKind : uint8_t { kNone = 0, kBase = 1, kCity = 2 };

// The decoder state each renderer carries: class tables of the current data
// kind, the palette, the visibility of object classes and marks, the width of
// "あ" in each note-font slot, the coordinate tables of the renderer's canvas,
// and work buffers of its own (two renderers may decode on two threads).
class UnitDecoder {
 public:
  static constexpr size_t kShapeBufferSize = 143360;
  static constexpr size_t kLabelBufferSize = 61440;
  static constexpr size_t kFontSlots = 16;

  // Map style 0 draws on a 320 x 240 canvas; any other style on 960 x 720,
  // with three times the character size.
  explicit UnitDecoder(int32_t mapStyle);

  // 256 entries owned by the caller, indexed by object class.
  void SetPalette(const COLORREF* palette) { palette_ = palette; }
  void SetClassVisible(uint8_t objectClass, bool visible) { classVisible_[objectClass] = visible; }
  void SetMarkVisible(uint8_t markCode, bool visible) { markVisible_[markCode] = visible; }
  // Width in pixels of "あ" in the note font of `slot` (0..15); 0 for a slot without a font.
  void SetCharWidth(size_t slot, int32_t width);
  // Selects the class tables of a data kind (line table A and the label table in every case).
  void SelectDataKind(UnitDataKind kind);

  UnitCoordTable& coords() { return coords_; }
  const UnitCoordTable& coords() const { return coords_; }
  UnitDataKind dataKind() const { return dataKind_; }
  int32_t labelScale() const { return labelScale_; }
  const COLORREF* palette() const { return palette_; }
  bool classVisible(uint8_t objectClass) const { return classVisible_[objectClass]; }
  bool markVisible(uint8_t markCode) const { return markVisible_[markCode]; }
  // The slot's width, or slot 0's when the slot has no font.
  int32_t charWidth(size_t slot) const;

 private:
  friend class UnitBodyDecoder;

  UnitCoordTable coords_;
  int32_t labelScale_;
  ClassTable lineTableA_;
  ClassTable lineTableB_;
  ClassTable areaTable_;
  ClassTable labelTable_;
  const COLORREF* palette_ = nullptr;
  std::array<bool, 256> classVisible_;
  std::array<bool, 256> markVisible_;
  UnitDataKind dataKind_ = UnitDataKind::kNone;
  std::array<int32_t, kFontSlots> charWidths_{};

  // Work areas reused by every decoding.
  std::vector<uint8_t> shapeBuffer_;
  std::vector<uint8_t> labelBuffer_;
  std::vector<POINT> partPoints_;      // unit-local points of one geometry part
  std::vector<uint64_t> vertexOrder_;  // polygon vertices sorted by coordinates
};

// What the decoder needs of a unit request.
struct UnitRequest {
  int32_t unitX = 0;
  int32_t unitY = 0;
  int32_t realScale = 0;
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
