/*
 * Turns an unscrambled unit body into two packed blocks of records. DecodeUnit sets the decoder's
 * magnification and class tables, has a UnitBodyDecoder write shapes and labels into the decoder's
 * work buffers, then copies the written bytes into blocks that the caller owns. A format error
 * travels as an exception and becomes E_FAIL in DecodeUnit. Because settings and buffers live in
 * the decoder, it can serve only one decoding at a time.
 */
#include "unit_decoder.h"

#include <optional>

#include <com/taskmem.h>

#include "unit_body_decoder.h"

namespace fenric_vector {

namespace {

constexpr int32_t kStyle0Width = 320;
constexpr int32_t kStyle0Height = 240;
constexpr int32_t kStyle1Width = 960;
constexpr int32_t kStyle1Height = 720;

constexpr size_t kMaxPartPoints = 4098;  // a 12-bit count gives 4097 points, polygons add the closing one

}  // namespace

const UnitBlockAllocator kTaskMemoryAllocator{CoTaskMemAlloc, CoTaskMemFree};

UnitCanvas CanvasOfStyle(int32_t map_style) {
  return map_style == 0 ? UnitCanvas{kStyle0Width, kStyle0Height, 1, 1} : UnitCanvas{kStyle1Width, kStyle1Height, 3, 1};
}

// The base tables are set here while data_kind_ stays kNone, so the first DecodeUnit call to get
// past its checks still runs SelectDataKind.
UnitDecoder::UnitDecoder(const UnitCanvas& canvas)
    : coords_(canvas.width, canvas.height),
      label_numerator_(canvas.label_numerator),
      label_denominator_(canvas.label_denominator),
      line_table_a_(kLineClassTableA),
      line_table_b_(kLineClassTableBBase),
      area_table_(kAreaClassTableBase),
      label_table_(kLabelClassTable),
      shape_buffer_(kShapeBufferSize),
      label_buffer_(kLabelBufferSize),
      part_points_(kMaxPartPoints),
      vertex_order_(kMaxPartPoints) {
  // These arrays have no initialiser in the class, so without the fills their contents would be
  // indeterminate. Everything is visible until a caller hides it.
  class_visible_.fill(true);
  mark_visible_.fill(true);
}

void UnitDecoder::SetCharWidth(size_t slot, int32_t width) {
  if (slot < kFontSlots) char_widths_[slot] = width;
}

// An out-of-range slot also falls back to slot 0, and the result is 0 while slot 0 has no width.
int32_t UnitDecoder::char_width(size_t slot) const {
  return slot < kFontSlots && char_widths_[slot] != 0 ? char_widths_[slot] : char_widths_[0];
}

void UnitDecoder::SelectDataKind(UnitDataKind kind) {
  data_kind_ = kind;
  const bool city = kind == UnitDataKind::kCity;
  line_table_a_ = kLineClassTableA;
  line_table_b_ = city ? kLineClassTableBCity : kLineClassTableBBase;
  area_table_ = city ? kAreaClassTableCity : kAreaClassTableBase;
  label_table_ = kLabelClassTable;
}

UnitBodyDecoder::UnitBodyDecoder(UnitDecoder& decoder, int32_t real_scale, const uint8_t* body, size_t length)
    : decoder_(decoder),
      coords_(decoder.coords_),
      real_scale_(real_scale),
      reader_(body, length, 4),  // bytes 0-3 are the scrambling keys
      shapes_(decoder.shape_buffer_),
      labels_(decoder.label_buffer_) {}

// The body holds a group count, one record count per group, the codes of all records, and then the
// record data. Counts 2 and 1 need three codes: the first group takes codes 0 and 1, the second
// code 2. All codes are read up front because the record decoders continue from the reader's
// position, which must then be at the data.
void UnitBodyDecoder::Decode() {
  const uint8_t groups = reader_.Byte();
  const std::span<const uint8_t> counts = reader_.Bytes(groups);
  size_t total = 0;
  for (uint8_t count : counts) total += count;
  const std::span<const uint8_t> codes = reader_.Bytes(total);

  size_t next = 0;
  for (uint8_t count : counts) {
    for (uint8_t i = 0; i < count; ++i) {
      const uint8_t code = codes[next++];
      // The code's range chooses the record type: up to 0x3F a polyline, up to 0x7F a polygon, up
      // to 0xEF a label, and from 0xF0 marks and shields.
      if (code < 0x40) {
        DecodePolyline(code);
      } else if (code < 0x80) {
        DecodePolygon(code);
      } else if (code < 0xF0) {
        DecodeLabel(code);
      } else {
        DecodeMarksAndShields();
      }
    }
    // Written for a group of count 0 too, so the group ends in the shape block match the groups of
    // the body.
    shapes_.AppendRecord(BlockMarkRecord{sizeof(BlockMarkRecord), kShapeGroupEnd, 0});
  }
  shapes_.AppendRecord(BlockMarkRecord{sizeof(BlockMarkRecord), kShapeEnd, 0});
  labels_.AppendRecord(BlockMarkRecord{0, kLabelEnd, 0});
}

// Only for blocks from the task allocator. Clearing the list makes a second call harmless, as
// CoTaskMemFree accepts null.
void FreeUnitDisplayList(UnitDisplayList& list) {
  CoTaskMemFree(list.shapes);
  CoTaskMemFree(list.labels);
  list = UnitDisplayList{};
}

HRESULT DecodeUnit(UnitDecoder& decoder, const UnitRequest& request, const uint8_t* body, size_t length,
                   UnitDisplayList* out, const UnitBlockAllocator& allocator) {
  if (out == nullptr) return E_POINTER;
  *out = UnitDisplayList{};
  // The palette is tested first, so a decoder without one keeps its previous magnification.
  if (decoder.palette() == nullptr || !decoder.coords().SelectMagnification(request.magnification)) return E_FAIL;
  const UnitDataKind kind = request.city ? UnitDataKind::kCity : UnitDataKind::kBase;
  if (kind != decoder.data_kind()) decoder.SelectDataKind(kind);

  // The constructor throws for a body under four bytes, so it must run inside the try, while the
  // object has to outlive the try for the copies below. The optional allows both.
  std::optional<UnitBodyDecoder> unit;
  try {
    // A null body counts as length 0, which the reader rejects before it touches the pointer.
    unit.emplace(decoder, request.real_scale, body, body != nullptr ? length : 0);
    unit->Decode();
  } catch (const UnitFormatError&) {
    return E_FAIL;
  }

  // Neither size can be 0, since Decode closes both buffers with a 12-byte end record.
  const size_t shapes_size = unit->shapes().position();
  const size_t labels_size = unit->labels().position();
  auto* shapes = static_cast<uint8_t*>(allocator.allocate(shapes_size));
  if (shapes == nullptr) return E_FAIL;
  auto* labels = static_cast<uint8_t*>(allocator.allocate(labels_size));
  if (labels == nullptr) {
    // The shape block is not in the output list yet, so nothing else would free it.
    allocator.free(shapes);
    return E_FAIL;
  }
  std::memcpy(shapes, unit->shapes().data(), shapes_size);
  std::memcpy(labels, unit->labels().data(), labels_size);

  const UnitCoordTable& coords = decoder.coords();
  const int32_t m = coords.magnification();
  *out = UnitDisplayList{request.unit_x,
                         request.unit_y,
                         request.real_scale,
                         m * coords.width(),
                         m * coords.height(),
                         m,
                         shapes,
                         static_cast<int32_t>(shapes_size),
                         labels,
                         static_cast<int32_t>(labels_size),
                         static_cast<uint8_t>(request.fallback ? 1 : 0)};
  return S_OK;
}

}  // namespace fenric_vector
