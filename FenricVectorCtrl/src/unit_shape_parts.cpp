// Polylines and polygons: geometry parts, vertex flags and end extension.
#include <algorithm>

#include "unit_body_decoder.h"

namespace fenric_vector {

namespace {

// Decodes the absolute values of one axis, then the signed nibble deltas of
// the other, which accumulate modulo 256.
void ReadAxisThenDeltas(BodyReader& reader, POINT* points, size_t n, LONG POINT::*absolute, LONG POINT::*delta) {
  for (size_t i = 1; i < n; ++i) points[i].*absolute = reader.Byte();
  const std::span<const uint8_t> deltas = reader.Bytes(n / 2);  // ceil((n - 1) / 2) bytes for n - 1 points
  for (size_t i = 1; i < n; ++i) {
    const uint8_t pair = deltas[(i - 1) / 2];
    const int32_t d = Nibble((i - 1) % 2 == 0 ? pair >> 4 : pair);
    points[i].*delta = (points[i - 1].*delta + d) & 0xFF;
  }
}

// The fields every first part of a feature carries.
ShapeRecord FirstPart(ShapeKind kind, uint8_t code, uint8_t object_class) {
  ShapeRecord first{};
  first.kind = kind;
  first.first = 1;
  first.code = code;
  first.object_class = object_class;
  return first;
}

}  // namespace

POINT UnitBodyDecoder::MapPoint(int32_t x, int32_t y) const {
  if (!UnitCoordTable::Contains(x) || !UnitCoordTable::Contains(y)) FailUnit();
  return POINT{coords_.X(x), coords_.Y(y)};
}

void UnitBodyDecoder::DecodePolyline(uint8_t code) {
  const bool table_b = code & 0x20;
  const uint32_t index = code & 0x07;
  const std::optional<uint8_t> object_class = ClassAt(table_b ? decoder_.line_table_b_ : decoder_.line_table_a_, index);
  if (!object_class) FailUnit();

  ShapeRecord first = FirstPart(kShapePolyline, code, *object_class);
  // Thin classes stay one pixel wide at 1:50,000 and smaller scales.
  first.pen_width = (code & 0x10) && !(real_scale_ >= 50000 && index >= 5) ? 2 : 1;
  first.patterned = (code >> 3) & 1;
  first.line_color = decoder_.palette_[*object_class];
  first.cased = table_b ? 0 : 1;
  DecodeGeometryParts(first, false, decoder_.class_visible_[*object_class]);
}

void UnitBodyDecoder::DecodePolygon(uint8_t code) {
  const std::optional<uint8_t> object_class = ClassAt(decoder_.area_table_, code & 0x3F);
  if (!object_class) FailUnit();

  ShapeRecord first = FirstPart(kShapePolygon, code, *object_class);
  first.fill_color = decoder_.palette_[*object_class];
  DecodeGeometryParts(first, true, decoder_.class_visible_[*object_class]);
}

void UnitBodyDecoder::DecodeGeometryParts(const ShapeRecord& first_fields, bool polygon, bool visible) {
  const size_t feature_start = shapes_.position();
  ShapeRecord fields = first_fields;
  POINT* points = decoder_.part_points_.data();
  bool last = false;
  while (!last) {
    size_t n = 0;
    last = ReadGeometryPart(n);
    if (polygon) points[n++] = points[0];  // the closing point

    const size_t size = polygon ? PolygonRecordSize(n) : PolylineRecordSize(n);
    uint8_t* record = shapes_.Append(size);
    fields.size = static_cast<int32_t>(size);
    fields.point_count = static_cast<uint16_t>(n);
    fields.flags_offset = polygon ? static_cast<int32_t>(kShapeHeaderSize + 8 * n) : 0;
    Store(record, fields);

    if (polygon) FlagRepeatedVertices(n, record + fields.flags_offset);
    for (size_t i = 0; i < n; ++i) points[i] = MapPoint(points[i].x, points[i].y);
    if (!polygon) ExtendPolylineEnds(points, n);
    std::memcpy(record + kShapeHeaderSize, points, n * sizeof(POINT));

    // Continuation parts carry only the code (and polylines the casing) and
    // are drawn with the pen or brush of the first part.
    fields = ShapeRecord{};
    fields.kind = first_fields.kind;
    fields.code = first_fields.code;
    fields.cased = first_fields.cased;
  }
  // A hidden feature is read (and counted against the buffer) but not kept.
  if (!visible) shapes_.Rewind(feature_start);
}

bool UnitBodyDecoder::ReadGeometryPart(size_t& n) {
  const uint8_t head = reader_.Byte();
  size_t count = head & 0x0F;
  if (head & 0x40) count = (count << 8) | reader_.Byte();
  n = count + 2;

  POINT* points = decoder_.part_points_.data();
  points[0].x = reader_.Byte();
  points[0].y = reader_.Byte();
  switch ((head >> 4) & 0x03) {
    case 0:
      for (size_t i = 1; i < n; ++i) {
        points[i].x = reader_.Byte();
        points[i].y = reader_.Byte();
      }
      break;
    case 1:  // nibble deltas on both axes, without wrapping
      for (size_t i = 1; i < n; ++i) {
        const uint8_t pair = reader_.Byte();
        points[i] = POINT{points[i - 1].x + Nibble(pair >> 4), points[i - 1].y + Nibble(pair)};
        if (!UnitCoordTable::Contains(points[i].x) || !UnitCoordTable::Contains(points[i].y)) FailUnit();
      }
      break;
    case 2: ReadAxisThenDeltas(reader_, points, n, &POINT::x, &POINT::y); break;
    case 3: ReadAxisThenDeltas(reader_, points, n, &POINT::y, &POINT::x); break;
  }
  return head & 0x80;
}

// Flags every vertex whose unit-local coordinates occur again in the ring: the
// same flags as pairing each vertex with the first later equal one, found by
// sorting instead of comparing all pairs.
void UnitBodyDecoder::FlagRepeatedVertices(size_t n, uint8_t* flags) {
  // Sort keys: the coordinates above the vertex index, so equal points sort together.
  constexpr int kCoordBits = 11;
  constexpr int kIndexBits = 13;
  constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
  uint64_t* order = decoder_.vertex_order_.data();
  for (size_t i = 0; i < n; ++i) {
    const uint64_t x = static_cast<uint64_t>(decoder_.part_points_[i].x - UnitCoordTable::kMinCoord);
    const uint64_t y = static_cast<uint64_t>(decoder_.part_points_[i].y - UnitCoordTable::kMinCoord);
    order[i] = (((x << kCoordBits) | y) << kIndexBits) | i;
  }
  std::sort(order, order + n);
  for (size_t run_start = 0; run_start < n;) {
    size_t run_end = run_start + 1;
    while (run_end < n && (order[run_end] >> kIndexBits) == (order[run_start] >> kIndexBits)) ++run_end;
    if (run_end - run_start > 1) {
      for (size_t k = run_start; k < run_end; ++k) flags[order[k] & kIndexMask] = 1;
    }
    run_start = run_end;
  }
}

// Lengthens an end that lies on or beyond the canvas border by mirroring its
// neighbour, so wide pens do not show a cap at the unit's edge.
void UnitBodyDecoder::ExtendPolylineEnds(POINT* points, size_t n) const {
  const int32_t width = coords_.magnification() * coords_.width();
  const int32_t height = coords_.magnification() * coords_.height();
  const auto extend = [&](POINT& p, const POINT& q) {
    if (p.x <= 0) {
      p = POINT{-q.x, 2 * p.y - q.y};
    } else if (p.y <= 0) {
      p = POINT{2 * p.x - q.x, -q.y};
    } else if (p.x >= width) {
      p = POINT{2 * width - q.x, 2 * p.y - q.y};
    } else if (p.y >= height) {
      p = POINT{2 * p.x - q.x, 2 * height - q.y};
    }
  };
  extend(points[0], points[1]);
  extend(points[n - 1], points[n - 2]);
}

}  // namespace fenric_vector
