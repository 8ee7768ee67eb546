// The unit decoder: layout of the display list, geometry encodings, shape
// records, and the bounds that fail a unit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <com/taskmem.h>

#include "unit_body_builder.h"

namespace fenric_vector {

namespace {

// gtest builds a new fixture for each test, so classes hidden in one test stay visible in the
// next. The separate coordinate table, 320 by 240 like a unit of map style 0, supplies the
// expected pixels.
class UnitDecoderTest : public ::testing::Test {
 protected:
  POINT Pixel(int32_t x, int32_t y, int32_t m = 1) {
    // The selection stays in the shared table, so it is made again on each call; a call without m
    // returns to magnification 1.
    coords.SelectMagnification(m);
    return POINT{coords.X(x), coords.Y(y)};
  }
  std::vector<POINT> Pixels(const std::vector<POINT>& local) {
    std::vector<POINT> out;
    for (const POINT& p : local) out.push_back(Pixel(p.x, p.y));
    return out;
  }
  // Decodes a unit of one group and expects success.
  std::vector<DecodedShape> DecodeShapes(const TestGroup& group, int32_t real_scale = 25000, bool city = false,
                                         int32_t m = 1) {
    OwnedDisplayList out;
    EXPECT_EQ(h.Decode(UnitBody({group}), out, m, real_scale, city), S_OK);
    // A failed decode leaves no block to walk. The returned shapes are copies, so they outlive the
    // display list freed on return.
    if (out.list.shapes == nullptr) return {};
    return ShapesOnly(ReadShapes(out.list));
  }

  DecoderHarness h;
  UnitCoordTable coords{320, 240};
};

TEST_F(UnitDecoderTest, UnitWithoutGroupsHasOnlyTheEndRecords) {
  OwnedDisplayList out;
  ASSERT_EQ(h.Decode(UnitBody({}), out, 4), S_OK);
  EXPECT_EQ(out.list.unit_x, 1000);
  EXPECT_EQ(out.list.unit_y, 2000);
  EXPECT_EQ(out.list.real_scale, 25000);
  // 4 x 320 by 4 x 240. Each block still holds its 12-byte end record.
  EXPECT_EQ(out.list.width_px, 1280);
  EXPECT_EQ(out.list.height_px, 960);
  EXPECT_EQ(out.list.magnification, 4);
  EXPECT_EQ(out.list.fallback, 0);
  EXPECT_EQ(out.list.shapes_size, 12);
  EXPECT_EQ(out.list.labels_size, 12);
  EXPECT_TRUE(ReadShapes(out.list).empty());
  EXPECT_TRUE(ReadLabels(out.list).empty());
}

TEST_F(UnitDecoderTest, EveryGroupEndsWithAGroupEndRecord) {
  const TestRecord line{0x00, {0x80, 10, 10, 20, 20}};
  OwnedDisplayList out;
  ASSERT_EQ(h.Decode(UnitBody({{line, line}, {}, {line}}), out), S_OK);
  std::vector<int32_t> kinds;
  for (const DecodedShape& s : ReadShapes(out.list)) kinds.push_back(s.header.kind);
  // Kind 1 is a polyline and 5 a group end; the empty second group shows as two group ends in a
  // row.
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 5, 5, 1, 5}));
  EXPECT_EQ(out.list.shapes_size, 3 * 56 + 3 * 12 + 12);  // three 56-byte lines, three group ends, the end
}

struct EncodingCase {
  const char* name;
  std::vector<uint8_t> part;
  std::vector<POINT> local;  // before the closing point
};

// In a part's first byte, 0x80 marks the last part, 0x40 a 12-bit count, 0x30 the encoding, and
// the low bits hold the point count less 2. Deltas are signed nibbles. In 0x91, 0, 5, 0xF1, 0x88
// the second point is (0 - 1, 5 + 1) = (-1, 6) and the third (-9, -2). When one axis is absolute,
// the other wraps at 256: 0 - 1 gives 255, and 255 + 7 gives 6.
TEST_F(UnitDecoderTest, GeometryEncodings) {
  const EncodingCase cases[] = {
      {"absolute", {0x81, 10, 20, 30, 40, 50, 60}, {{10, 20}, {30, 40}, {50, 60}}},
      {"deltas without wrap", {0x91, 0, 5, 0xF1, 0x88}, {{0, 5}, {-1, 6}, {-9, -2}}},
      {"x absolute, y deltas mod 256", {0xA2, 10, 0, 11, 12, 13, 0xF7, 0x10}, {{10, 0}, {11, 255}, {12, 6}, {13, 7}}},
      {"y absolute, x deltas mod 256", {0xB1, 0, 50, 51, 52, 0xF8}, {{0, 50}, {255, 51}, {247, 52}}},
      {"12-bit absolute", {0xC0, 0x01, 1, 2, 3, 4, 5, 6}, {{1, 2}, {3, 4}, {5, 6}}},
      {"12-bit deltas", {0xD0, 0x00, 255, 255, 0x77}, {{255, 255}, {262, 262}}},
      {"12-bit x absolute", {0xE0, 0x00, 5, 5, 9, 0x80}, {{5, 5}, {9, 253}}},
      {"12-bit y absolute", {0xF0, 0x01, 5, 5, 7, 8, 0x17}, {{5, 5}, {6, 7}, {13, 8}}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shapes = DecodeShapes({{0x40, c.part}});
    ASSERT_EQ(shapes.size(), 1u);
    std::vector<POINT> ring = c.local;
    // Code 0x40 is a polygon, and the decoder closes it by repeating the first point, so the
    // expected ring does the same.
    ring.push_back(c.local.front());
    EXPECT_EQ(shapes[0].points, Pixels(ring));
    EXPECT_EQ(shapes[0].header.point_count, ring.size());
  }
}

TEST_F(UnitDecoderTest, TwelveBitCountsReachBeyondSixteenPoints) {
  std::vector<uint8_t> part = {0xC1, 0x2C};  // 300 + 2 points
  for (int i = 0; i < 302; ++i) {
    part.push_back(static_cast<uint8_t>(i));
    part.push_back(static_cast<uint8_t>(i / 2));
  }
  const auto shapes = DecodeShapes({{0x00, part}});
  ASSERT_EQ(shapes.size(), 1u);
  ASSERT_EQ(shapes[0].points.size(), 302u);
  // The first point, (0, 0), lies on the border and is moved by the mirroring tested below, so a
  // point inside the line is compared.
  EXPECT_EQ(shapes[0].points[150], Pixel(150, 75));
}

struct ExtensionCase {
  const char* name;
  int32_t m;
  std::vector<uint8_t> part;
  POINT first, last;
};

// An end on or past the border takes the place of its neighbour's mirror image across that edge.
// With x = 0 and the neighbour at pixel 75, the end goes to -75; at the east edge it goes to 2 x
// 320 less the neighbour's x, so 250 gives 390. The other coordinate becomes the neighbour's.
TEST_F(UnitDecoderTest, PolylineEndsOnOrBeyondTheBorderAreMirrored) {
  const POINT p60 = Pixel(60, 100), p100 = Pixel(100, 100);
  const ExtensionCase cases[] = {
      {"west edge", 1, {0x81, 0, 100, 60, 100, 120, 100}, {-p60.x, p100.y}, Pixel(120, 100)},
      {"beyond west", 1, {0x90, 3, 100, 0xC0}, Pixel(3, 100), {-Pixel(3, 100).x, p100.y}},
      {"north edge", 1, {0x81, 100, 255, 100, 200, 50, 50}, {p100.x, -Pixel(100, 200).y}, Pixel(50, 50)},
      {"east edge", 1, {0x81, 100, 100, 200, 100, 255, 100}, Pixel(100, 100), {640 - Pixel(200, 100).x, p100.y}},
      {"south edge", 1, {0x81, 100, 100, 100, 50, 100, 0}, Pixel(100, 100), {p100.x, 480 - Pixel(100, 50).y}},
      {"east edge at m = 2",
       2,
       {0x80, 100, 100, 255, 100},
       Pixel(100, 100, 2),
       {1280 - Pixel(100, 100, 2).x, Pixel(100, 100, 2).y}},
      // The second end mirrors against the first end's new place.
      {"both ends", 1, {0x80, 0, 100, 255, 100}, {-320, p100.y}, {640 + 320, p100.y}},
      {"inside", 1, {0x80, 2, 2, 250, 250}, Pixel(2, 2), Pixel(250, 250)},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shapes = DecodeShapes({{0x00, c.part}}, 25000, false, c.m);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].points.front(), c.first);
    EXPECT_EQ(shapes[0].points.back(), c.last);
  }
}

TEST_F(UnitDecoderTest, RepeatedPolygonVerticesAreFlaggedAtEveryPlace) {
  // A B C B D, closed by A again.
  const auto shapes = DecodeShapes({{0x40, {0x83, 10, 10, 20, 20, 30, 10, 20, 20, 5, 40}}});
  // Five points come in and six go out. A flag is 1 where the same position occurs elsewhere in
  // the closed ring, so both copies of A and both of B are flagged, C and D are not.
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].header.point_count, 6);
  EXPECT_EQ(shapes[0].flags, (std::vector<uint8_t>{1, 1, 0, 1, 0, 1}));
}

TEST_F(UnitDecoderTest, VertexFlagsMatchPairingEachVertexWithItsFirstLaterTwin) {
  // The fixed seed gives the same points on each run.
  std::mt19937 random(7);
  std::vector<POINT> ring;
  std::vector<uint8_t> part = {0xC7, 0xCE};  // 0x7CE + 2 = 2000 points
  for (int i = 0; i < 2000; ++i) {
    // 61 x 61 = 3721 possible positions for 2000 points give many repeats and still leave vertices
    // that stand alone.
    ring.push_back(POINT{static_cast<int32_t>(random() % 61), static_cast<int32_t>(random() % 61)});
    part.push_back(static_cast<uint8_t>(ring.back().x));
    part.push_back(static_cast<uint8_t>(ring.back().y));
  }
  ring.push_back(ring.front());
  std::vector<uint8_t> expected(ring.size(), 0);
  // A plain quadratic search serves as the reference. Three equal vertices are all flagged, since
  // the first pairs with the second and the second with the third. The closing point is already in
  // the ring, so the first vertex finds at least that twin.
  for (size_t i = 0; i < ring.size(); ++i) {
    for (size_t j = i + 1; j < ring.size(); ++j) {
      if (ring[j] == ring[i]) {
        expected[i] = expected[j] = 1;
        break;
      }
    }
  }
  const auto shapes = DecodeShapes({{0x40, part}});
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].flags, expected);
}

TEST_F(UnitDecoderTest, FirstPartCarriesTheFeatureAndContinuationsOnlyTheirCode) {
  // 0x00 says that another part follows, 0x80 ends the feature; both parts hold two absolute
  // points.
  const std::vector<uint8_t> two_parts = {0x00, 1, 1, 2, 2, 0x80, 3, 3, 4, 4};
  struct Case {
    uint8_t code;
    bool city;
    int kind, object_class, pen_width, patterned, cased;
    COLORREF line, fill;
  };
  const Case cases[] = {
      {0x3D, false, 1, 16, 2, 1, 0, PaletteColor(16), 0},   // table B (base) index 5, wide, patterned
      {0x3D, true, 1, 101, 2, 1, 0, PaletteColor(101), 0},  // table B (city)
      {0x0A, false, 1, 42, 1, 1, 1, PaletteColor(42), 0},   // table A: cased
      {0x40 + 36, true, 0, 101, 0, 0, 0, 0, PaletteColor(101)}, {0x40 + 25, false, 0, 33, 0, 0, 0, 0, PaletteColor(33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int{c.code} << (c.city ? " city" : " base"));
    const auto shapes = DecodeShapes({{c.code, two_parts}}, 25000, c.city);
    ASSERT_EQ(shapes.size(), 2u);
    const ShapeRecord& a = shapes[0].header;
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.object_class, c.object_class);
    EXPECT_EQ(a.pen_width, c.pen_width);
    EXPECT_EQ(a.patterned, c.patterned);
    EXPECT_EQ(a.cased, c.cased);
    EXPECT_EQ(a.line_color, c.line);
    EXPECT_EQ(a.fill_color, c.fill);
    const ShapeRecord& b = shapes[1].header;
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.first, 0);
    EXPECT_EQ(b.code, c.code);
    EXPECT_EQ(b.cased, c.cased);
    // One sum covers five fields that a continuation leaves at zero; kind, code and cased are
    // repeated from the first part.
    EXPECT_EQ(b.object_class + b.pen_width + b.patterned + b.line_color + b.fill_color, 0u);
  }
}

// Bit 0x10 of a line code asks for a pen of 2. Index 5 of table A and indices 5 and 6 of table B
// drop to 1 once the real scale reaches 50000: 0x15 is 2 wide at 49999 and 1 at 50000, while 0x14
// stays at 2.
TEST_F(UnitDecoderTest, ThinClassesAreOnePixelWideFromOneTo50000) {
  struct Case {
    uint8_t code;
    int32_t real_scale;
    int pen_width;
  } const cases[] = {
      {0x15, 25000, 2}, {0x15, 49999, 2},  {0x15, 50000, 1}, {0x14, 50000, 2},
      {0x35, 50000, 1}, {0x36, 100000, 1}, {0x05, 25000, 1}, {0x11, 6400000, 2},
  };
  for (const auto& c : cases) {
    const auto shapes = DecodeShapes({{c.code, {0x80, 1, 1, 2, 2}}}, c.real_scale);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].header.pen_width, c.pen_width) << int{c.code} << " at " << c.real_scale;
  }
}

// Both parts of the hidden line must still be read to their end. If the decoder skipped too few
// bytes, the polygon after it would start at the wrong place.
TEST_F(UnitDecoderTest, HiddenClassesDropWholeFeaturesAndLaterRecordsStillDecode) {
  h.decoder.SetClassVisible(40, false);
  const auto shapes = DecodeShapes({{0x00, {0x00, 1, 1, 2, 2, 0x80, 3, 3, 4, 4}}, {0x40, {0x80, 7, 7, 8, 8}}});
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].header.object_class, 8);
  EXPECT_EQ(shapes[0].points.front(), Pixel(7, 7));
}

// Code 0x46 is index 6 of the area table: class 14 in base data, 16 in city data. The third decode
// shows that a city request does not stick.
TEST_F(UnitDecoderTest, DataKindSelectsTheClassTables) {
  EXPECT_EQ(DecodeShapes({{0x46, {0x80, 1, 1, 2, 2}}}, 25000, false)[0].header.object_class, 14);
  EXPECT_EQ(DecodeShapes({{0x46, {0x80, 1, 1, 2, 2}}}, 3125, true)[0].header.object_class, 16);
  EXPECT_EQ(h.decoder.data_kind(), UnitDataKind::kCity);
  EXPECT_EQ(DecodeShapes({{0x46, {0x80, 1, 1, 2, 2}}}, 25000, false)[0].header.object_class, 14);
}

// A unit holding every kind of record, each ending with the body's last byte.
std::vector<uint8_t> UnitOfEveryKind() {
  // The parts yield three shapes, two from the line and one from the area, and eight labels: a
  // mark with its text from 0xA0, two texts from 0xC1, one each from 0xD0 and 0xE0, then a mark
  // and a shield from 0xF0.
  return UnitBody({{{0x00, {0x00, 1, 1, 2, 2, 0x90, 3, 3, 0x11}},
                    {0x41, {0xA0, 1, 1, 2, 0x10}},
                    {0xA0, {0xA3, 0x10, 10, 0x11, 5, 'a', 'b', 'c', 'd'}},
                    {0xC1, {0x41, 10, 10, 30, 'a', 'b', 0x80, 0x11, 1, 2, 3, 4, 'x', 'y'}},
                    {0xD0, {0xA3, 'w', 'x', 'y', 'z', 100, 100, 0x12}},
                    {0xE0, {0xB3, 'w', 'x', 'y', 'z', 0x10, 0x02, 0x00, 0x20, 0x03, 0x00}}},
                   {{0xF0, {0x10, 0x10, 5, 0x90, 0x90, 0x81, 0x23}}}});
}

TEST_F(UnitDecoderTest, EveryTruncationOfAUnitFails) {
  const std::vector<uint8_t> full = UnitOfEveryKind();
  OwnedDisplayList out;
  ASSERT_EQ(h.Decode(full, out), S_OK);
  EXPECT_EQ(ShapesOnly(ReadShapes(out.list)).size(), 3u);
  EXPECT_EQ(ReadLabels(out.list).size(), 8u);
  // Each proper prefix is tried, the empty one included, so a cut falls inside the counts, the
  // codes and each record in turn. None may leave a block behind.
  for (size_t length = 0; length < full.size(); ++length) {
    OwnedDisplayList cut;
    EXPECT_EQ(h.Decode(std::vector<uint8_t>(full.begin(), full.begin() + length), cut), E_FAIL) << length;
    EXPECT_EQ(cut.list.shapes, nullptr);
    EXPECT_EQ(cut.list.labels, nullptr);
  }
  // Failed units leave nothing behind in the decoder.
  OwnedDisplayList again;
  ASSERT_EQ(h.Decode(full, again), S_OK);
  // The sizes are asserted first because memcmp below reads that many bytes from both blocks.
  // Comparing whole blocks covers the padding too.
  ASSERT_EQ(again.list.shapes_size, out.list.shapes_size);
  ASSERT_EQ(again.list.labels_size, out.list.labels_size);
  EXPECT_EQ(std::memcmp(again.list.shapes, out.list.shapes, out.list.shapes_size), 0);
  EXPECT_EQ(std::memcmp(again.list.labels, out.list.labels, out.list.labels_size), 0);
}

struct BoundCase {
  const char* name;
  std::vector<TestGroup> groups;
  bool city;
  HRESULT result;
};

// The head is taken by value and grown, so a caller can pass a part's header bytes and have its
// points or text appended.
std::vector<uint8_t> Repeat(std::vector<uint8_t> head, size_t count, std::vector<uint8_t> item) {
  for (size_t i = 0; i < count; ++i) head.insert(head.end(), item.begin(), item.end());
  return head;
}

// The pairs sit on either side of a limit. Count 63 means 65 points, so 64 steps of -8 from 0 end
// exactly at -512, and one more step leaves the range. On the other side 255 + 74 x 7 = 773 passes
// 767. A two-byte text header holds the length less 1: 0x8F, 0x0E is 0xFE + 1 = 255.
TEST_F(UnitDecoderTest, BoundsOfTheFormat) {
  const std::vector<uint8_t> line = {0x80, 1, 1, 2, 2};
  const BoundCase cases[] = {
      {"line table A has 7 classes", {{{0x06, line}}}, false, S_OK},
      {"line table A index 7", {{{0x07, line}}}, false, E_FAIL},
      {"line table B (base) index 7", {{{0x27, line}}}, false, E_FAIL},
      {"line table B (city) index 7", {{{0x27, line}}}, true, S_OK},
      {"area table (base) index 26", {{{0x40 + 26, line}}}, false, E_FAIL},
      {"area table (city) index 39", {{{0x40 + 39, line}}}, true, S_OK},
      {"area table (city) index 40", {{{0x40 + 40, line}}}, true, E_FAIL},
      {"label table index 8", {{{0x88, {0xA0, 1, 1, 'a'}}}}, false, S_OK},
      {"label table index 9", {{{0x89, {0xA0, 1, 1, 'a'}}}}, false, E_FAIL},
      {"kind 7 ignores its low bits", {{{0xFF, {0x81, 1, 1}}}}, false, S_OK},
      {"deltas reach -512", {{{0x00, Repeat({0xD0, 63, 0, 0}, 64, {0x88})}}}, false, S_OK},
      {"deltas pass -512", {{{0x00, Repeat({0xD0, 64, 0, 0}, 65, {0x88})}}}, false, E_FAIL},
      {"deltas pass 767", {{{0x00, Repeat({0xD0, 73, 255, 0}, 74, {0x70})}}}, false, E_FAIL},
      {"text of 255 bytes", {{{0x80, Repeat({0x8F, 0x0E, 1, 1}, 255, {'a'})}}}, false, S_OK},
      {"text of 256 bytes", {{{0x80, Repeat({0x8F, 0x0F, 1, 1}, 256, {'a'})}}}, false, E_FAIL},
  };
  for (const BoundCase& c : cases) {
    OwnedDisplayList out;
    EXPECT_EQ(h.Decode(UnitBody(c.groups), out, 1, 25000, c.city), c.result) << c.name;
  }
}

// A polygon part of 4097 points (36,924 bytes as a record); `last` ends the feature.
std::vector<uint8_t> LargestPolygonPart(bool last) {
  // 0xFFF + 2 = 4097 is the largest count 12 bits can give. Closing the ring makes 4098 points, so
  // the record takes 40 + 8 x 4098 + 4098 = 36,922 bytes, padded to 36,924.
  return Repeat({static_cast<uint8_t>((last ? 0x80 : 0x00) | 0x4F), 0xFF}, 4097, {1, 2});
}

TEST_F(UnitDecoderTest, FeaturesThatOverflowTheShapeBufferFailEvenWhenHidden) {
  const auto parts = [](int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      // The end bit goes on the final part alone, which makes all parts one feature.
      const auto part = LargestPolygonPart(i == count - 1);
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  };
  OwnedDisplayList three, four, hidden;
  ASSERT_EQ(h.Decode(UnitBody({{{0x40, parts(3)}}}), three), S_OK);
  // Three records, one group end and the end record: 110,796 bytes.
  EXPECT_EQ(three.list.shapes_size, 3 * 36924 + 12 + 12);
  EXPECT_EQ(h.Decode(UnitBody({{{0x40, parts(4)}}}), four), E_FAIL);
  // Hiding the class must not turn the failure into a success, so whether a unit decodes does not
  // depend on what is visible.
  h.decoder.SetClassVisible(8, false);
  EXPECT_EQ(h.Decode(UnitBody({{{0x40, parts(4)}}}), hidden), E_FAIL);
}

TEST_F(UnitDecoderTest, LabelsThatOverflowTheLabelBufferFail) {
  // Text records of 32 + 255 + 8 = 295 bytes, padded to 296: 207 of them and
  // the end record fit in 61,440 bytes, 208 do not.
  const auto label = [](int parts) {
    // The parts form a single record of the body, since the end bit is set on the last one only.
    // With the end record, 207 texts take 61,284 bytes and 208 would take 61,580.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < parts; ++i) {
      const auto part = Repeat({static_cast<uint8_t>((i == parts - 1 ? 0x80 : 0) | 0x0F), 0x0E, 1, 1}, 255, {'a'});
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  };
  OwnedDisplayList fits, overflows;
  ASSERT_EQ(h.Decode(UnitBody({{{0x80, label(207)}}}), fits), S_OK);
  EXPECT_EQ(fits.list.labels_size, 207 * 296 + 12);
  EXPECT_EQ(h.Decode(UnitBody({{{0x80, label(208)}}}), overflows), E_FAIL);
}

TEST_F(UnitDecoderTest, RequestsTheDecoderCannotServeFail) {
  OwnedDisplayList out;
  EXPECT_EQ(h.Decode(UnitBody({}), out, 3), E_FAIL);
  EXPECT_EQ(h.Decode(UnitBody({}), out, 64), E_FAIL);
  const UnitRequest request;
  EXPECT_EQ(DecodeUnit(h.decoder, request, nullptr, 0, &out.list), E_FAIL);
  // A missing output list has its own error code, while a missing body or palette gives E_FAIL.
  EXPECT_EQ(DecodeUnit(h.decoder, request, nullptr, 0, nullptr), E_POINTER);
  UnitDecoder no_palette(0);
  const auto body = UnitBody({});
  EXPECT_EQ(DecodeUnit(no_palette, request, body.data(), body.size(), &out.list), E_FAIL);
}

// The allocator is handed over as two plain functions with no object behind them, so the counters
// are static and must be reset before each run.
struct CountingAllocator {
  static inline int calls = 0;
  static inline int fail_on_call = 0;
  static inline std::vector<void*> freed;
  // Calls are counted from 1, so fail_on_call = 2 lets the first block through and refuses the
  // second; 0 refuses none.
  static void* Allocate(size_t bytes) { return ++calls == fail_on_call ? nullptr : CoTaskMemAlloc(bytes); }
  static void Free(void* block) {
    freed.push_back(block);
    CoTaskMemFree(block);
  }
};

TEST_F(UnitDecoderTest, ABlockThatCannotBeAllocatedFailsWithNothingKept) {
  const UnitBlockAllocator allocator{CountingAllocator::Allocate, CountingAllocator::Free};
  const auto body = UnitBody({{{0x00, {0x80, 1, 1, 2, 2}}}});
  UnitRequest request;
  // Two blocks are allocated for a unit. If the first fails, no second call is made and nothing is
  // freed; if the second fails, the first block must be given back once.
  for (int failing : {1, 2}) {
    CountingAllocator::calls = 0;
    CountingAllocator::fail_on_call = failing;
    CountingAllocator::freed.clear();
    UnitDisplayList out;
    // A value left over from before shows that a failed decode clears the list rather than leaving
    // it untouched.
    out.shapes_size = 77;
    EXPECT_EQ(DecodeUnit(h.decoder, request, body.data(), body.size(), &out, allocator), E_FAIL);
    EXPECT_EQ(out.shapes, nullptr);
    EXPECT_EQ(out.labels, nullptr);
    EXPECT_EQ(out.shapes_size, 0);
    EXPECT_EQ(CountingAllocator::calls, failing);
    EXPECT_EQ(CountingAllocator::freed.size(), failing == 2 ? 1u : 0u);
  }
}

}  // namespace

}  // namespace fenric_vector
