// Test helpers: unit bodies put together from hand-written record bytes, and
// display lists read back into plain values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "unit_decoder.h"

// Comparison and printing of points for the tests' expectations; beside the
// platform's type, so that lookup finds them.
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
void PrintTo(const POINT& p, std::ostream* os);

namespace fenric_vector {

struct TestRecord {
  uint8_t code;
  std::vector<uint8_t> bytes;  // the record's parts
};
using TestGroup = std::vector<TestRecord>;

// Four zero key bytes, the group count, the record counts, the codes, then the record bytes.
std::vector<uint8_t> UnitBody(const std::vector<TestGroup>& groups);

struct DecodedShape {
  ShapeRecord header;
  std::vector<POINT> points;
  std::vector<uint8_t> flags;  // polygons: one a point
};

struct DecodedText {
  LabelTextRecord header;
  std::string text;
  std::vector<POINT> points;
};
using DecodedLabel = std::variant<DecodedText, LabelMarkRecord, LabelShieldRecord>;

// Walks a block to its end record, checking that every record lies inside the
// block, that the end record is its last 12 bytes, and the padding is zero.
std::vector<DecodedShape> ReadShapes(const UnitDisplayList& list);
std::vector<DecodedLabel> ReadLabels(const UnitDisplayList& list);

// Shape records without the group ends.
std::vector<DecodedShape> ShapesOnly(const std::vector<DecodedShape>& shapes);

// A display list freed when it goes out of scope.
struct OwnedDisplayList {
  UnitDisplayList list;
  OwnedDisplayList() = default;
  OwnedDisplayList(const OwnedDisplayList&) = delete;
  OwnedDisplayList& operator=(const OwnedDisplayList&) = delete;
  ~OwnedDisplayList() { FreeUnitDisplayList(list); }
};

// A decoder of one map style with a palette whose entry c is 0xA00000 + c and
// the note-font slots 0-4 and 8 measuring 12 pixels, as the default fonts do.
struct DecoderHarness {
  explicit DecoderHarness(int32_t map_style = 0);

  // Decodes `body` for a request of magnification m at `real_scale` (base data unless `city`).
  HRESULT Decode(const std::vector<uint8_t>& body, OwnedDisplayList& out, int32_t m = 1, int32_t real_scale = 25000,
                 bool city = false);

  std::vector<COLORREF> palette;
  UnitDecoder decoder;
};

inline constexpr COLORREF PaletteColor(int object_class) { return 0xA00000u + static_cast<COLORREF>(object_class); }

}  // namespace fenric_vector
