// Round trip against the test map service (testing/mapservice, written apart
// from this decoder): units it encodes and scrambles, covering every geometry
// encoding and label kind, unscramble to its plain bodies and decode to the
// records it says it encoded, in both map styles and at two magnifications.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <zn_testing/oracle.h>

#include "unit_body_builder.h"
#include "unit_scramble.h"

namespace fenric_vector {

namespace {

// Two digits make a byte, and a lone last digit is dropped. Text that is not hexadecimal makes
// std::stoi throw, which fails the test.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// One unit as the service reports it. LoadServiceUnits fills the first four fields by position, so
// their order matters.
struct ServiceUnit {
  bool city = false;
  int32_t real_scale = 0;
  std::vector<uint8_t> wire;
  std::vector<uint8_t> plain;
  std::vector<std::vector<std::string>> items;  // the lines between "unit" and "endunit", split into words
};

// Reads the script's output line by line. A "unit" line carries the city flag, the real scale and
// the scrambled and plain bodies in hex; the lines after it belong to that unit until the next one
// starts, which is why "endunit" can be skipped. A "unit" line with too few words throws from
// at().
std::vector<ServiceUnit> LoadServiceUnits() {
  std::istringstream lines(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + MAPSERVICE_UNITS_SCRIPT));
  std::vector<ServiceUnit> units;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> item;
    for (std::string word; words >> word;) item.push_back(word);
    if (item.empty() || item[0] == "endunit") continue;
    if (item[0] == "unit") {
      units.push_back(
          ServiceUnit{item.at(1) == "1", std::stoi(item.at(2)), FromHex(item.at(3)), FromHex(item.at(4)), {}});
    } else if (!units.empty()) {
      units.back().items.push_back(item);
    }
  }
  return units;
}

// Reads x, y pairs from the given word to the end of the line, so the points must be the last
// fields of an item.
std::vector<POINT> Points(const std::vector<std::string>& item, size_t from) {
  std::vector<POINT> points;
  for (size_t i = from; i + 1 < item.size(); i += 2)
    points.push_back(POINT{std::stoi(item[i]), std::stoi(item[i + 1])});
  return points;
}

// Compares one decoded unit with the service's account of it.
class UnitComparison {
 public:
  // Shapes and labels are read out of the list here, but the unit, the coordinate table and the
  // palette are only referred to: the unit and the decoder must outlive this object.
  UnitComparison(const ServiceUnit& unit, const UnitDecoder& decoder, const UnitDisplayList& list, int32_t map_style)
      : unit_(unit),
        coords_(decoder.coords()),
        shapes_(ReadShapes(list)),
        labels_(ReadLabels(list)),
        palette_(decoder.palette()),
        label_scale_(map_style == 0 ? 1 : 3) {}

  // Walks the service's items with one cursor for shapes and one for labels, since the decoder
  // keeps them in separate lists; order is therefore checked within each list, not between them.
  // The cursors are not reset, so call this once per object.
  void Run() {
    for (const auto& item : unit_.items) {
      SCOPED_TRACE(testing::Message() << "item " << item[0] << " " << (item.size() > 1 ? item[1] : ""));
      if (item[0] == "endgroup") {
        ASSERT_LT(shape_, shapes_.size());
        EXPECT_EQ(shapes_[shape_++].header.kind, kShapeGroupEnd);
      } else if (item[0] == "shape") {
        ASSERT_LT(shape_, shapes_.size());
        CompareShape(item, shapes_[shape_++]);
      } else if (item[0] == "label") {
        CompareLabel(item);
      } else if (item[0] == "mark") {
        const auto& mark = std::get<LabelMarkRecord>(NextLabel());
        EXPECT_EQ(mark.mark_code, std::stoi(item[3]));
        EXPECT_EQ((POINT{mark.x, mark.y}), Map(std::stoi(item[1]), std::stoi(item[2])));
      } else if (item[0] == "shield") {
        const auto& shield = std::get<LabelShieldRecord>(NextLabel());
        EXPECT_EQ((POINT{shield.x, shield.y}), Map(std::stoi(item[1]), std::stoi(item[2])));
        EXPECT_EQ(shield.shield_kind, std::stoi(item[3]));
        EXPECT_EQ(shield.number, std::stoi(item[4]));
      }
      // An ASSERT in CompareShape leaves only that function. Without this check the walk would go
      // on with cursors out of step and bury the first failure under others.
      if (testing::Test::HasFatalFailure()) return;
    }
    // Both lists must be used up, which catches records the decoder produced beyond what was
    // encoded.
    EXPECT_EQ(shape_, shapes_.size());
    EXPECT_EQ(label_, labels_.size());
  }

  // What this unit exercised; the test merges these sets over all runs to check coverage.
  std::set<int> encodings;
  std::set<std::pair<int, int>> label_kinds;  // (kind, variant)

 private:
  POINT Map(int32_t x, int32_t y) const { return POINT{coords_.X(x), coords_.Y(y)}; }

  // Returns a reference, so running out needs a static stand-by record. The cursor then stays put,
  // and a caller expecting another record type gets an exception from std::get, which also fails
  // the test.
  const DecodedLabel& NextLabel() {
    static const DecodedLabel none = LabelMarkRecord{};
    if (label_ >= labels_.size()) {
      ADD_FAILURE() << "fewer label records than the service encoded";
      return none;
    }
    return labels_[label_++];
  }

  void CompareShape(const std::vector<std::string>& item, const DecodedShape& shape) {
    const int code = std::stoi(item[1]);
    const bool first = item[2] == "1";
    encodings.insert(std::stoi(item[3]));
    const std::vector<POINT> local = Points(item, 4);
    // Codes from 0x40 up are polygons. They come back with one point more than was encoded,
    // because the decoder closes the ring by repeating the first.
    const bool polygon = code >= 0x40;
    const ShapeRecord& r = shape.header;
    EXPECT_EQ(r.kind, polygon ? kShapePolygon : kShapePolyline);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.first, first);
    ASSERT_EQ(shape.points.size(), local.size() + (polygon ? 1 : 0));
    // Class and colour are compared only on shapes marked first. Code 0x25 is a polyline with bit
    // 0x20 set, so its class is entry 5 of line table B, in the city or base version; 0x45 is a
    // polygon and takes entry 5 of the area table.
    if (first) {
      const ClassTable table = polygon         ? (unit_.city ? kAreaClassTableCity : kAreaClassTableBase)
                               : (code & 0x20) ? (unit_.city ? kLineClassTableBCity : kLineClassTableBBase)
                                               : kLineClassTableA;
      EXPECT_EQ(r.object_class, *ClassAt(table, code & (polygon ? 0x3F : 0x07)));
      EXPECT_EQ(polygon ? r.fill_color : r.line_color, palette_[r.object_class]);
    }
    const int32_t width = coords_.magnification() * coords_.width();
    const int32_t height = coords_.magnification() * coords_.height();
    for (size_t i = 0; i < local.size(); ++i) {
      const POINT p = Map(local[i].x, local[i].y);
      // Only the two ends of a polyline may differ from the mapped point; polygon corners are
      // compared wherever they lie.
      const bool end = !polygon && (i == 0 || i + 1 == local.size());
      // Ends on or past the border are lengthened; every other point is the mapped one.
      if (!end || (p.x > 0 && p.y > 0 && p.x < width && p.y < height)) {
        EXPECT_EQ(shape.points[i], p) << i;
      }
    }
    if (polygon) {
      EXPECT_EQ(shape.points.back(), shape.points.front());
    }
  }

  // One label item can stand for two records: a non-zero mark code puts a mark record, at the
  // first point, ahead of the text. It must be taken first to keep the cursor in step.
  void CompareLabel(const std::vector<std::string>& item) {
    static constexpr int kFactor[4] = {8, 10, 12, 16};
    const int code = std::stoi(item[1]);
    // Bits 4 to 6 of the code, so 0xC2 is kind 4.
    const int kind = (code >> 4) & 7;
    const bool variant = item[3] == "1";
    const int mark = std::stoi(item[5]);
    const int angle = std::stoi(item[6]);
    const std::vector<uint8_t> text = FromHex(item[7]);
    const std::vector<POINT> local = Points(item, 8);
    label_kinds.insert({kind, variant});
    if (mark != 0) {
      const auto& m = std::get<LabelMarkRecord>(NextLabel());
      EXPECT_EQ(m.mark_code, mark);
      EXPECT_EQ((POINT{m.x, m.y}), Map(local[0].x, local[0].y));
    }
    const auto& label = std::get<DecodedText>(NextLabel());
    const LabelTextRecord& r = label.header;
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.first, item[2] == "1");
    EXPECT_EQ(label.text, std::string(text.begin(), text.end()));
    // The size index picks a factor that style 1 triples: index 1 gives 10 in style 0 and 30 in
    // style 1.
    EXPECT_EQ(r.char_size, kFactor[std::stoi(item[4])] * label_scale_);
    // Kinds 1 and 3 are always vertical. Kind 4 without the variant depends on its angle: 45 and
    // 135 are vertical, 0 and 90 are not.
    const bool vertical = kind == 1 || kind == 3 ||
                          (kind == 4 && !variant && ((angle >= 23 && angle <= 67) || (angle >= 113 && angle <= 157)));
    EXPECT_EQ(r.vertical, vertical);
    const size_t characters = text.size() / 2;
    const bool points_only = (kind == 5 || kind == 6) && variant;
    // Text is counted in two-byte characters. Empty text still has one point, except where the
    // points come straight from the unit.
    EXPECT_EQ(r.point_count, kind <= 3 ? 1 : points_only ? characters : std::max<size_t>(characters, 1));
    if (kind <= 1) {
      EXPECT_EQ(label.points[0], Map(local[0].x, local[0].y));
    }
    // These kinds keep the encoded point as an anchor, which is switched off when a mark is
    // already drawn there. The text's own point is not compared.
    if (kind == 2 || kind == 3) {
      EXPECT_EQ((POINT{r.anchor_x, r.anchor_y}), Map(local[0].x, local[0].y));
      EXPECT_EQ(r.no_anchor, mark == 0 ? 0 : 255);
    }
    if (kind == 5 || points_only) {
      std::vector<POINT> expected;
      for (const POINT& p : local) expected.push_back(Map(p.x, p.y));
      EXPECT_EQ(label.points, expected);
    }
    if ((kind == 4 && variant) || (kind == 6 && !variant)) {
      // Spread from the first point toward the second, losing under a pixel a step.
      EXPECT_EQ(label.points.front(), Map(local[0].x, local[0].y));
      const POINT end = Map(local[1].x, local[1].y);
      if (characters >= 2) {
        // Five characters make four steps, so the last may fall short by almost 4 pixels, within
        // the limit of 5. A single character has no step to check.
        EXPECT_LT(std::abs(label.points.back().x - end.x), static_cast<int32_t>(characters));
        EXPECT_LT(std::abs(label.points.back().y - end.y), static_cast<int32_t>(characters));
      }
    }
  }

  const ServiceUnit& unit_;
  const UnitCoordTable& coords_;
  std::vector<DecodedShape> shapes_;
  std::vector<DecodedLabel> labels_;
  const COLORREF* palette_;
  int32_t label_scale_;
  size_t shape_ = 0;
  size_t label_ = 0;
};

TEST(MapServiceRoundTrip, UnitsDecodeToWhatTheServiceEncoded) {
  const std::vector<ServiceUnit> units = LoadServiceUnits();
  ASSERT_GE(units.size(), 4u);
  std::set<int> encodings;
  std::set<std::pair<int, int>> label_kinds;
  for (size_t u = 0; u < units.size(); ++u) {
    const ServiceUnit& unit = units[u];
    // Descrambling works in place, so it gets a copy and the unit keeps its wire bytes.
    std::vector<uint8_t> body = unit.wire;
    ASSERT_TRUE(DescrambleUnitData(body.data(), body.size()));
    ASSERT_EQ(body, unit.plain) << "unit " << u;
    for (int32_t style : {0, 1}) {
      for (int32_t m : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "unit " << u << " style " << style << " m " << m);
        // A fresh decoder and list for each style and magnification; both are declared before the
        // comparison that refers to the decoder, and so outlive it.
        DecoderHarness h(style);
        OwnedDisplayList out;
        ASSERT_EQ(h.Decode(body, out, m, unit.real_scale, unit.city), S_OK);
        UnitComparison comparison(unit, h.decoder, out.list, style);
        comparison.Run();
        encodings.insert(comparison.encodings.begin(), comparison.encodings.end());
        label_kinds.insert(comparison.label_kinds.begin(), comparison.label_kinds.end());
      }
    }
  }
  // Guards the test itself: if the script stopped producing some encoding, the comparisons above
  // would still pass without covering it.
  EXPECT_EQ(encodings, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (int kind = 0; kind <= 6; ++kind) {
    for (int variant : {0, 1}) {
      if (kind >= 2) {
        EXPECT_TRUE(label_kinds.count({kind, variant})) << kind << " " << variant;
      }
    }
  }
}

}  // namespace

}  // namespace fenric_vector
