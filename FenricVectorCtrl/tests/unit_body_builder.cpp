/*
 * Turns hand-written groups of records into the raw bytes of a unit body, runs them through a
 * decoder, and turns the resulting shape and label blocks back into plain values a test can
 * compare. Both block walkers check the layout as they go: they work out a record's length from
 * its kind and counts, step by that length, and finish at an end record that must fill the block's
 * last 12 bytes. Problems become test failures; where the walk cannot go on, the records read so
 * far are returned.
 */
#include "unit_body_builder.h"

#include <gtest/gtest.h>

#include <ostream>

// gtest calls this to print a POINT in a failed expectation; without it the message would show the
// struct's raw bytes.
void PrintTo(const POINT& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace fenric_vector {

std::vector<uint8_t> UnitBody(const std::vector<TestGroup>& groups) {
  // Group and record counts are cut to one byte, so a test must stay at 255 or below: 256 would be
  // written as 0.
  std::vector<uint8_t> body = {0, 0, 0, 0, static_cast<uint8_t>(groups.size())};
  for (const TestGroup& group : groups) body.push_back(static_cast<uint8_t>(group.size()));
  // The codes of all groups come before the first record's bytes, hence two passes. Groups of 2, 0
  // and 1 records give the counts 2, 0, 1, then three codes, then the three records' bytes.
  for (const TestGroup& group : groups) {
    for (const TestRecord& record : group) body.push_back(record.code);
  }
  for (const TestGroup& group : groups) {
    for (const TestRecord& record : group) body.insert(body.end(), record.bytes.begin(), record.bytes.end());
  }
  return body;
}

namespace {

std::vector<POINT> ReadPoints(const uint8_t* block, size_t offset, size_t count) {
  std::vector<POINT> points;
  for (size_t i = 0; i < count; ++i) points.push_back(ReadRecord<POINT>(block, offset + 8 * i));
  return points;
}

void ExpectZero(const uint8_t* from, const uint8_t* to) {
  // The range is half open; a record that needs no padding gives an empty one and checks nothing.
  for (const uint8_t* p = from; p < to; ++p) EXPECT_EQ(*p, 0) << "padding byte not zero";
}

void ExpectEndRecord(const uint8_t* block, size_t offset, size_t block_size, int32_t size_word) {
  // A failed ASSERT leaves this helper before the record is read; the caller returns right after
  // in either case.
  ASSERT_EQ(offset + 12, block_size) << "the end record is not the last 12 bytes";
  const auto end = ReadRecord<BlockMarkRecord>(block, offset);
  EXPECT_EQ(end.size, size_word);
  EXPECT_EQ(end.reserved, 0);
}

}  // namespace

std::vector<DecodedShape> ReadShapes(const UnitDisplayList& list) {
  std::vector<DecodedShape> shapes;
  const size_t block_size = static_cast<size_t>(list.shapes_size);
  for (size_t offset = 0;;) {
    // The end record takes 12 bytes, so with fewer left there can be no proper end. Checking first
    // also keeps the read of the kind inside the block.
    if (offset + 12 > block_size) {
      ADD_FAILURE() << "shape block ends without an end record";
      return shapes;
    }
    const int32_t kind = RecordKindAt(list.shapes, offset);
    if (kind == kShapeEnd) {
      ExpectEndRecord(list.shapes, offset, block_size, 12);
      return shapes;
    }
    if (kind == kShapeGroupEnd) {
      const auto mark = ReadRecord<BlockMarkRecord>(list.shapes, offset);
      EXPECT_EQ(mark.size, 12);
      // A group end has no ShapeRecord behind it. A zeroed header with kind and size set keeps its
      // place in the sequence, so tests can check the order.
      DecodedShape group_end{};
      group_end.header.kind = kShapeGroupEnd;
      group_end.header.size = mark.size;
      shapes.push_back(group_end);
      offset += 12;
      continue;
    }
    const auto header = ReadRecord<ShapeRecord>(list.shapes, offset);
    const bool polygon = kind == kShapePolygon;
    EXPECT_TRUE(polygon || kind == kShapePolyline) << "kind " << kind;
    // The length comes from the point count, and the walk steps by it even when the stored size
    // differs and is reported. A line of two points takes 40 + 2 x 8 = 56 bytes.
    const size_t size = polygon ? PolygonRecordSize(header.point_count) : PolylineRecordSize(header.point_count);
    EXPECT_EQ(static_cast<size_t>(header.size), size);
    if (offset + size > block_size) {
      ADD_FAILURE() << "shape record runs past the block";
      return shapes;
    }
    DecodedShape shape{header, ReadPoints(list.shapes, offset + kShapeHeaderSize, header.point_count), {}};
    EXPECT_EQ(header.reserved0, 0);
    ExpectZero(header.reserved1, header.reserved1 + sizeof header.reserved1);
    if (polygon) {
      // The flags follow the points directly. A closed ring of 6 points has them at 40 + 48 = 88
      // up to 94, and two zero bytes pad the record to 96.
      EXPECT_EQ(static_cast<size_t>(header.flags_offset), kShapeHeaderSize + 8 * header.point_count);
      const uint8_t* flags = list.shapes + offset + header.flags_offset;
      shape.flags.assign(flags, flags + header.point_count);
      ExpectZero(flags + header.point_count, list.shapes + offset + size);
    } else {
      EXPECT_EQ(header.flags_offset, 0);
    }
    shapes.push_back(shape);
    offset += size;
  }
}

std::vector<DecodedLabel> ReadLabels(const UnitDisplayList& list) {
  std::vector<DecodedLabel> labels;
  const size_t block_size = static_cast<size_t>(list.labels_size);
  for (size_t offset = 0;;) {
    if (offset + 12 > block_size) {
      ADD_FAILURE() << "label block ends without an end record";
      return labels;
    }
    // Label records keep 0 in their size word, the end record included, while the shape block's
    // end record holds 12.
    EXPECT_EQ(ReadRecord<int32_t>(list.labels, offset), 0) << "label size word";
    switch (RecordKindAt(list.labels, offset)) {
      case kLabelEnd: ExpectEndRecord(list.labels, offset, block_size, 0); return labels;
      case kLabelMark:
        labels.emplace_back(std::in_place_type<LabelMarkRecord>, ReadRecord<LabelMarkRecord>(list.labels, offset));
        offset += sizeof(LabelMarkRecord);
        break;
      case kLabelShield:
        labels.emplace_back(std::in_place_type<LabelShieldRecord>, ReadRecord<LabelShieldRecord>(list.labels, offset));
        offset += sizeof(LabelShieldRecord);
        break;
      case kLabelText: {
        const auto header = ReadRecord<LabelTextRecord>(list.labels, offset);
        const size_t size = LabelTextRecordSize(header.text_length, header.point_count);
        if (offset + size > block_size) {
          ADD_FAILURE() << "text record runs past the block";
          return labels;
        }
        const auto* text = reinterpret_cast<const char*>(list.labels + offset + kLabelTextHeaderSize);
        // No padding separates text and points, so the points can start at an odd offset; the
        // padding comes after them.
        const size_t points_at = offset + kLabelTextHeaderSize + header.text_length;
        labels.push_back(DecodedText{header, std::string(text, header.text_length),
                                     ReadPoints(list.labels, points_at, header.point_count)});
        ExpectZero(list.labels + points_at + 8 * header.point_count, list.labels + offset + size);
        offset += size;
        break;
      }
      // The length of an unknown kind is unknown too, so the walk cannot step over it.
      default: ADD_FAILURE() << "unknown label kind " << RecordKindAt(list.labels, offset); return labels;
    }
  }
}

std::vector<DecodedShape> ShapesOnly(const std::vector<DecodedShape>& shapes) {
  std::vector<DecodedShape> only;
  for (const DecodedShape& shape : shapes) {
    if (shape.header.kind != kShapeGroupEnd) only.push_back(shape);
  }
  return only;
}

DecoderHarness::DecoderHarness(int32_t map_style) : palette(256), decoder(map_style) {
  for (int c = 0; c < 256; ++c) palette[c] = PaletteColor(c);
  decoder.SetPalette(palette.data());
  // Slots 5 to 7 get no width here, which leaves them free for tests of the fallback to slot 0.
  for (size_t slot : {0, 1, 2, 3, 4, 8}) decoder.SetCharWidth(slot, 12);
}

HRESULT DecoderHarness::Decode(const std::vector<uint8_t>& body, OwnedDisplayList& out, int32_t m, int32_t real_scale,
                               bool city) {
  UnitRequest request;
  request.unit_x = 1000;
  request.unit_y = 2000;
  request.real_scale = real_scale;
  request.magnification = m;
  request.city = city;
  return DecodeUnit(decoder, request, body.data(), body.size(), &out.list);
}

}  // namespace fenric_vector
