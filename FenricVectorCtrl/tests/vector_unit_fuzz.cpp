// Feeds arbitrary bytes to the unscrambling and the decoder. The first byte
// picks the map style, magnification, data kind and some hidden classes and
// marks; the rest is a scrambled body (unscrambled in a buffer of exactly its
// length) or, when the first byte's top bit is set, an unscrambled one. A
// decoded unit must be a well-formed display list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "unit_decoder.h"
#include "unit_scramble.h"

namespace fenric_vector {
namespace {

void Check(bool condition) {
  if (!condition) abort();
}

void CheckShapes(const UnitDisplayList& list) {
  const size_t size = list.shapes_size;
  size_t offset = 0;
  while (true) {
    Check(offset + 12 <= size);
    const auto kind = RecordKindAt(list.shapes, offset);
    const int32_t record_size = ReadRecord<int32_t>(list.shapes, offset);
    if (kind == kShapeEnd) {
      Check(offset + 12 == size && record_size == 12);
      return;
    }
    Check(kind == kShapeGroupEnd || kind == kShapePolygon || kind == kShapePolyline);
    Check(record_size >= 12 && record_size % 4 == 0 && offset + record_size <= size);
    if (kind != kShapeGroupEnd) {
      const auto record = ReadRecord<ShapeRecord>(list.shapes, offset);
      const size_t expected =
          kind == kShapePolygon ? PolygonRecordSize(record.point_count) : PolylineRecordSize(record.point_count);
      Check(static_cast<size_t>(record_size) == expected && record.point_count >= 2);
    }
    offset += record_size;
  }
}

void CheckLabels(const UnitDisplayList& list) {
  const size_t size = list.labels_size;
  size_t offset = 0;
  while (true) {
    Check(offset + 12 <= size);
    switch (RecordKindAt(list.labels, offset)) {
      case kLabelEnd: Check(offset + 12 == size); return;
      case kLabelMark:
      case kLabelShield: offset += 24; break;
      case kLabelText: {
        const auto record = ReadRecord<LabelTextRecord>(list.labels, offset);
        offset += LabelTextRecordSize(record.text_length, record.point_count);
        break;
      }
      default: abort();
    }
  }
}

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Decoders live as long as the process, as a renderer's does; every input sets their state afresh.
  static std::vector<COLORREF> palette(256, 0x123456);
  static UnitDecoder decoders[2] = {UnitDecoder(0), UnitDecoder(1)};
  const uint8_t options = data[0];
  UnitDecoder& decoder = decoders[options & 1];
  decoder.SetPalette(palette.data());
  for (size_t slot = 0; slot < 16; ++slot) decoder.SetCharWidth(slot, (options & 2) ? 12 : 200 * (slot % 3));
  for (int c = 0; c < 256; ++c) {
    const bool hidden = (options & 4) && c % 3 == 0;
    decoder.SetClassVisible(static_cast<uint8_t>(c), !hidden);
    decoder.SetMarkVisible(static_cast<uint8_t>(c), !hidden);
  }
  UnitRequest request;
  request.magnification = 1 << ((options >> 3) % 6);
  request.city = options & 0x40;
  request.real_scale = (options & 2) ? 25000 : 50000;

  std::vector<uint8_t> body(data + 1, data + size);
  if (!(options & 0x80) && !DescrambleUnitData(body.data(), body.size())) return 0;
  UnitDisplayList list;
  if (DecodeUnit(decoder, request, body.data(), body.size(), &list) == S_OK) {
    CheckShapes(list);
    CheckLabels(list);
    FreeUnitDisplayList(list);
  } else {
    Check(list.shapes == nullptr && list.labels == nullptr);
  }
  return 0;
}

}  // namespace
}  // namespace fenric_vector

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fenric_vector::FuzzOneInput(data, size);
}
