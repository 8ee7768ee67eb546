#include "unit_decoder.h"

#include <optional>

#include <com/taskmem.h>

#include "unit_body_decoder.h"

namespace {

constexpr int32_t kStyle0Width = 320;
constexpr int32_t kStyle0Height = 240;
constexpr int32_t kStyle1Width = 960;
constexpr int32_t kStyle1Height = 720;

constexpr size_t kMaxPartPoints = 4098;  // a 12-bit count gives 4097 points, polygons add the closing one

}  // namespace

const UnitBlockAllocator kTaskMemoryAllocator{CoTaskMemAlloc, CoTaskMemFree};

UnitDecoder::UnitDecoder(int32_t mapStyle)
    : coords_(mapStyle == 0 ? kStyle0Width : kStyle1Width, mapStyle == 0 ? kStyle0Height : kStyle1Height),
      labelScale_(mapStyle == 0 ? 1 : 3),
      lineTableA_(kLineClassTableA),
      lineTableB_(kLineClassTableBBase),
      areaTable_(kAreaClassTableBase),
      labelTable_(kLabelClassTable),
      shapeBuffer_(kShapeBufferSize),
      labelBuffer_(kLabelBufferSize),
      partPoints_(kMaxPartPoints),
      vertexOrder_(kMaxPartPoints) {
  classVisible_.fill(true);
  markVisible_.fill(true);
}

void UnitDecoder::SetCharWidth(size_t slot, int32_t width) {
  if (slot < kFontSlots) charWidths_[slot] = width;
}

int32_t UnitDecoder::charWidth(size_t slot) const {
  return slot < kFontSlots && charWidths_[slot] != 0 ? charWidths_[slot] : charWidths_[0];
}

void UnitDecoder::SelectDataKind(UnitDataKind kind) {
  dataKind_ = kind;
  const bool city = kind == UnitDataKind::kCity;
  lineTableA_ = kLineClassTableA;
  lineTableB_ = city ? kLineClassTableBCity : kLineClassTableBBase;
  areaTable_ = city ? kAreaClassTableCity : kAreaClassTableBase;
  labelTable_ = kLabelClassTable;
}

UnitBodyDecoder::UnitBodyDecoder(UnitDecoder& decoder, int32_t realScale, const uint8_t* body, size_t length)
    : decoder_(decoder),
      coords_(decoder.coords_),
      realScale_(realScale),
      reader_(body, length, 4),  // bytes 0-3 are the scrambling keys
      shapes_(decoder.shapeBuffer_),
      labels_(decoder.labelBuffer_) {}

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
    shapes_.AppendRecord(BlockMarkRecord{sizeof(BlockMarkRecord), kShapeGroupEnd, 0});
  }
  shapes_.AppendRecord(BlockMarkRecord{sizeof(BlockMarkRecord), kShapeEnd, 0});
  labels_.AppendRecord(BlockMarkRecord{0, kLabelEnd, 0});
}

void FreeUnitDisplayList(UnitDisplayList& list) {
  CoTaskMemFree(list.shapes);
  CoTaskMemFree(list.labels);
  list = UnitDisplayList{};
}

HRESULT DecodeUnit(UnitDecoder& decoder, const UnitRequest& request, const uint8_t* body, size_t length,
                   UnitDisplayList* out, const UnitBlockAllocator& allocator) {
  if (out == nullptr) return E_POINTER;
  *out = UnitDisplayList{};
  if (decoder.palette() == nullptr || !decoder.coords().SelectMagnification(request.magnification)) return E_FAIL;
  const UnitDataKind kind = request.city ? UnitDataKind::kCity : UnitDataKind::kBase;
  if (kind != decoder.dataKind()) decoder.SelectDataKind(kind);

  std::optional<UnitBodyDecoder> unit;
  try {
    unit.emplace(decoder, request.realScale, body, body != nullptr ? length : 0);
    unit->Decode();
  } catch (const UnitFormatError&) {
    return E_FAIL;
  }

  const size_t shapesSize = unit->shapes().position();
  const size_t labelsSize = unit->labels().position();
  auto* shapes = static_cast<uint8_t*>(allocator.allocate(shapesSize));
  if (shapes == nullptr) return E_FAIL;
  auto* labels = static_cast<uint8_t*>(allocator.allocate(labelsSize));
  if (labels == nullptr) {
    allocator.free(shapes);
    return E_FAIL;
  }
  std::memcpy(shapes, unit->shapes().data(), shapesSize);
  std::memcpy(labels, unit->labels().data(), labelsSize);

  const UnitCoordTable& coords = decoder.coords();
  const int32_t m = coords.magnification();
  *out = UnitDisplayList{request.unitX,
                         request.unitY,
                         request.realScale,
                         m * coords.width(),
                         m * coords.height(),
                         m,
                         shapes,
                         static_cast<int32_t>(shapesSize),
                         labels,
                         static_cast<int32_t>(labelsSize),
                         static_cast<uint8_t>(request.fallback ? 1 : 0)};
  return S_OK;
}
