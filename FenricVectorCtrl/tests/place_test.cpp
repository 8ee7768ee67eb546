// Scale-mask maps and division data: their parsers' bounds, what they answer
// for a point, their caches, and both requests through a loader that answers
// inside its call.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <gdi/resource.h>

#include "division.h"
#include "fake_loader.h"
#include "place_fixtures.h"
#include "scale_mask.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {
namespace {

using Calls = std::vector<std::string>;

// Tokyo Station in 1/256 arc-seconds, and in unit codes.
constexpr int32_t kTokyoLon = static_cast<int32_t>(139.7671 * 3600 * 256);
// A degree is 921600 of these units. Dividing by 900 gives 1024 unit codes per degree of
// longitude, and by 600 gives 1536 per degree of latitude, so Tokyo Station becomes (143121,
// 54806).
constexpr int32_t kTokyoLat = static_cast<int32_t>(35.6812 * 3600 * 256);
constexpr int32_t kTokyoX = kTokyoLon / 900;
constexpr int32_t kTokyoY = kTokyoLat / 600;

// The cell of (x, y) in a map of key `key` at cells of `size` unit codes.
std::pair<int, int> CellOf(const MeshKey& key, int32_t x, int32_t y, int32_t size) {
  // The optional is read without a check, so the key must be one that has an origin. The point
  // must also lie inside that mesh: an offset of 300 at size 128 is cell 2, but a small negative
  // offset would truncate to cell 0.
  const MeshUnitOrigin origin = *MeshKeyOrigin(key.MeshCode, key.ScaleID, key.Xpos, key.Ypos);
  return {(x - origin.X) / size, (y - origin.Y) / size};
}

TEST(ScaleMaskMap, BodiesThatBreakABoundAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    bool parses;
  };
  // An 8 x 8 bitmap takes 8 bytes after the 15-byte header; removing one leaves the level's bitmap
  // a byte short.
  std::vector<uint8_t> short_bitmap = ScaleMaskBody(13, {{10, {{1, 1}}}});
  short_bitmap.pop_back();
  std::vector<uint8_t> level_above_area = ScaleMaskBody(13, {});
  level_above_area[11] = 0x40;  // level 30 of an area of 13
  // The square of 2^40 does not fit in 64 bits, so this case depends on a limit on the side
  // itself, not just on comparing a computed size with the body length.
  std::vector<uint8_t> huge_side = ScaleMaskBody(13, {});
  huge_side[8] = 40;  // level 0 of an area of 40: a side of 2^40
  huge_side[14] = 0x01;
  const Case cases[] = {
      {"header only, no levels", ScaleMaskBody(13, {}), true},
      {"shorter than the header", std::vector<uint8_t>(14), false},
      {"bitmap past the end", short_bitmap, false},
      {"level above the area's scale", level_above_area, false},
      {"side above 2^15", huge_side, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleMaskMap::Parse(c.body.data(), c.body.size()).has_value(), c.parses) << c.name;
  }
  // Level 7 comes first in the body with 8 bytes, then level 4 with 512, so finding (3, 2) at
  // level 4 shows that the higher bitmap was stepped over. Asking for (2, 3) as well tells columns
  // from rows.
  const std::vector<uint8_t> body = ScaleMaskBody(10, {{4, {{3, 2}}}, {7, {{1, 0}}}});
  const std::optional<ScaleMaskMap> map = ScaleMaskMap::Parse(body.data(), body.size());
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->Has(4, 3, 2));
  EXPECT_FALSE(map->Has(4, 2, 3));
  EXPECT_TRUE(map->Has(7, 1, 0));
  EXPECT_FALSE(map->Has(7, 8, 0));  // outside its 8 x 8 bitmap
  EXPECT_FALSE(map->Has(5, 0, 0));  // an absent level
}

TEST(ScaleMaskCache, AFullCacheDropsTenOldestWithNoDataEntriesFirst) {
  ScaleMaskCache cache;
  const std::vector<uint8_t> body = ScaleMaskBody(13, {});
  for (int i = 0; i < 30; ++i) {
    std::optional<ScaleMaskMap> map;
    // Keys 0 to 4 go in without a map and 5 to 29 with one, which fills the cache to 30 entries.
    if (i >= 5) map = ScaleMaskMap::Parse(body.data(), body.size());
    cache.Insert(MeshKey{i, 13, 0, 0}, std::move(map));
  }
  // This insertion finds the cache full: ten entries go and one comes in, so 30 becomes 21.
  cache.Insert(MeshKey{100, 13, 0, 0}, std::nullopt);
  EXPECT_EQ(cache.size(), 21u);
  // The five without a map, then the five oldest maps.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(cache.Contains(MeshKey{i, 13, 0, 0})) << i;
  EXPECT_TRUE(cache.Contains(MeshKey{10, 13, 0, 0}));
}

// Division data: a 2000 x 2000 square in the 12-bit format from (1000, 1000).
DivisionBody SquareMesh(int prefecture, const std::string& name) {
  // Both lines run from (1000, 1000) to (3000, 3000), one by the south-east corner and one by the
  // north-west. The polygon takes the first forward and the second reversed, and only then do the
  // ends meet in a closed ring.
  DivisionBody body(1);
  body.Block(true)
      .Line({{1000, 1000}, {3000, 1000}, {3000, 3000}}, false)
      .Line({{1000, 1000}, {1000, 3000}, {3000, 3000}}, true)
      .Polygon({{0, false}, {1, true}}, prefecture, name, true);
  return body;
}

class DivisionLookup : public ::testing::Test {
 protected:
  // The position of mesh-local point (px, py) in a format spanning 0..span.
  std::pair<int32_t, int32_t> Position(int64_t px, int64_t py, int64_t span = 4095) {
    // A scale-7 mesh is 128 unit codes wide, which is 115200 position units east and 76800 north.
    // The division rounds up so that scaling back with truncation returns the same point: 2000 of
    // 4095 becomes 56264, which scales back to 2000, while 56263 would give 1999. The products
    // need 64 bits, since 65535 * 115200 exceeds the 32-bit range.
    const MeshUnitOrigin origin = *MeshKeyOrigin(key_.MeshCode, key_.ScaleID, key_.Xpos, key_.Ypos);
    return {static_cast<int32_t>(int64_t{origin.X} * 900 + (px * 115200 + span - 1) / span),
            static_cast<int32_t>(int64_t{origin.Y} * 600 + (py * 76800 + span - 1) / span)};
  }
  std::optional<LandName> Find(const DivisionBody& body, int64_t px, int64_t py, int64_t span = 4095) {
    // A body that does not parse and a point outside the polygons both give an empty result, so a
    // miss says something about the lookup only beside a hit on the same body.
    const std::optional<DivisionMesh> mesh = DivisionMesh::Parse(body.bytes().data(), body.bytes().size());
    if (!mesh) return std::nullopt;
    const auto [lon, lat] = Position(px, py, span);
    return FindLandName(*mesh, key_, lon, lat);
  }

  // At scale 7 the unit is a whole mesh, so this key has column and row 0.
  MeshKey key_ = *ComputeMeshKey(kTokyoX, kTokyoY, 7);
};

TEST_F(DivisionLookup, PointsInsideTheRingGetItsNames) {
  const DivisionBody body = SquareMesh(13, kChiyodaCp932);
  const std::optional<LandName> inside = Find(body, 2000, 2000);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->prefecture, u"東京都");
  EXPECT_EQ(inside->municipality, u"千代田区");
  EXPECT_TRUE(Find(body, 1001, 1001));
  EXPECT_FALSE(Find(body, 3000, 2000));  // the east edge is outside the box
  EXPECT_FALSE(Find(body, 2000, 3000));  // nor the north edge
  EXPECT_FALSE(Find(body, 500, 2000));
}

TEST_F(DivisionLookup, PrefectureCodesAndNameBytes) {
  struct Case {
    int prefecture;
    std::string name;
    std::u16string expected_prefecture;
    std::u16string expected_name;
  };
  // Codes 0, 48 and 63 have no prefecture name, yet the lookup still succeeds and gives the
  // municipality. 47 is the last code here with a name, and 63 is the largest value six bits can
  // hold.
  const Case cases[] = {
      {0, kChiyodaCp932, u"", u"千代田区"},
      {47, "A", u"沖縄県", u"A"},
      {48, "A", u"", u"A"},
      {63, "A", u"", u"A"},
      {0x40 | 13, "A", u"東京都", u"A"},                                  // bits 7-6 are not read
      {13, kTokyoCp932 + "\x93", u"東京都", u"東京都"},                   // a lone lead byte at the end is dropped
      {13, std::string(128, 'a'), u"東京都", std::u16string(128, u'a')},  // length byte 0x7F
  };
  for (const Case& c : cases) {
    const std::optional<LandName> name = Find(SquareMesh(c.prefecture, c.name), 2000, 2000);
    ASSERT_TRUE(name) << c.prefecture;
    EXPECT_EQ(name->prefecture, c.expected_prefecture) << c.prefecture;
    EXPECT_EQ(name->municipality, c.expected_name) << c.prefecture;
  }
}

TEST_F(DivisionLookup, LineNumbersCountInTheirOwnBlock) {
  // Block 2's polygon names its own line 0, a triangle; block 1's line 0 lies elsewhere.
  DivisionBody body(1);
  body.Block(false)
      .Line({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)
      .Polygon({{0, false}}, 1, "a", true)
      .Block(true)
      .Line({{2000, 2000}, {4000, 2000}, {3000, 4000}}, true)
      .Polygon({{0, false}}, 13, "b", true);
  const std::optional<LandName> name = Find(body, 3000, 2500);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->municipality, u"b");
  // A polygon naming a line its block does not have is skipped, the next one answers.
  DivisionBody missing(1);
  missing.Block(true)
      .Line({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, true)
      .Polygon({{0, false}, {5, false}}, 1, "a", false)
      .Polygon({{0, true}}, 13, "b", true);
  const std::optional<LandName> second = Find(missing, 2000, 2000);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->municipality, u"b");
}

TEST_F(DivisionLookup, ThePointIsScaledToTheCoordinateFormat) {
  // Each span is the largest coordinate its format can hold, in 8, 12 and 16 bits.
  for (const auto& [format, span] : {std::pair{0, 255}, std::pair{1, 4095}, std::pair{2, 65535}}) {
    // With a span of 255 the square runs from 63 to 191. The point at 127 is inside and the one at
    // x = 31 is west of it; y stays at the middle, so only x decides.
    const int lo = span / 4, hi = span * 3 / 4;
    DivisionBody body(format);
    body.Block(true).Line({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, true).Polygon({{0, false}}, 27, "x", true);
    EXPECT_TRUE(Find(body, span / 2, span / 2, span)) << format;
    EXPECT_FALSE(Find(body, span / 8, span / 2, span)) << format;
  }
}

TEST_F(DivisionLookup, BodiesThatEndEarlyAreRefused) {
  const std::vector<uint8_t> whole = SquareMesh(13, kChiyodaCp932).bytes();
  // The body is 40 bytes long and the end flags sit in its last line, polygon and block, so
  // cutting it at any length from 0 to 39 leaves something promised but absent.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(DivisionMesh::Parse(whole.data(), length)) << length;
  }
  std::vector<uint8_t> bad_format = whole;
  // The format is the high half of this byte, so 0x30 asks for format 3, one past the three that
  // are read.
  bad_format[4] = 0x30;
  EXPECT_FALSE(DivisionMesh::Parse(bad_format.data(), bad_format.size()));
}

TEST(DivisionCache, AFullCacheFreesTheTenOldestAndNeverReplaces) {
  DivisionCache cache;
  for (int i = 0; i < 30; ++i) cache.Insert(MeshKey{i, 7, 0, 0}, DivisionMesh{1, {}, {}});
  // This key is already present. The format number is the marker: finding 1 afterwards shows that
  // the first mesh was kept.
  cache.Insert(MeshKey{29, 7, 0, 0}, DivisionMesh{2, {}, {}});
  EXPECT_EQ(cache.Find(MeshKey{29, 7, 0, 0})->format, 1);
  // The thirty-first key makes room by dropping keys 0 to 9, so 30 - 10 + 1 = 21 remain.
  cache.Insert(MeshKey{30, 7, 0, 0}, DivisionMesh{1, {}, {}});
  EXPECT_EQ(cache.size(), 21u);
  EXPECT_FALSE(cache.Find(MeshKey{9, 7, 0, 0}));
  EXPECT_TRUE(cache.Find(MeshKey{10, 7, 0, 0}));
}

// Both requests of the object through the fake loader.
class PlaceRequestTest : public ::testing::Test {
 protected:
  // The loader and both addresses must be set before a request is made. The addresses end in "?"
  // because the object appends the query to them. A test that replaces object_ has to call this
  // again, as the new object has none of these settings.
  void SetUp() override {
    ASSERT_EQ(object_->SetSite(loader_.Get()), S_OK);
    object_->put_ScaleURL(automation::Bstr(u"http://127.0.0.1/GetScaleMask.cgi?").Get());
    object_->put_DivisionURL(automation::Bstr(u"http://127.0.0.1/GetLandName.cgi?").Get());
  }
  // The result is the key under which the fake loader looks up its reply, so the field names and
  // their order must match the object's query exactly.
  std::string ScaleUrl(const MeshKey& key) {
    return "http://127.0.0.1/GetScaleMask.cgi?MeshCode=" + std::to_string(key.MeshCode) +
           "&ScaleID=" + std::to_string(key.ScaleID) + "&Xpos=" + std::to_string(key.Xpos) +
           "&Ypos=" + std::to_string(key.Ypos);
  }
  // The answers can be read as soon as the request returns, because the loader replies inside the
  // call. Old answers are cleared first, so the result holds this request's alone. The request
  // itself returns S_OK even when the answer is an error, which arrives through the callback.
  Calls Mask(int32_t lon = kTokyoLon, int32_t lat = kTokyoLat) {
    answers_->calls.clear();
    EXPECT_EQ(object_->RequestScaleMask(3, lon, lat, answers_.Get()), S_OK);
    return answers_->calls;
  }

  com::ComPtr<VectorAccessCtrl> object_ = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
  com::ComPtr<FakeLoader> loader_ = com::Make<FakeLoader>();
  com::ComPtr<RecordingMapCallback> answers_ = com::Make<RecordingMapCallback>();
  // One mask request needs two maps of the same point: the scale-13 block, 8192 unit codes on a
  // side, and the scale-10 map, 1024 on a side.
  const MeshKey block_ = *ComputeMeshKey(kTokyoX, kTokyoY, 13);
  const MeshKey primary_ = *ComputeMeshKey(kTokyoX, kTokyoY, 10);
};

FakeReply Body(std::vector<uint8_t> bytes) { return FakeReply{200, std::move(bytes), false, false}; }
FakeReply Status(int status) { return FakeReply{status, {}, false, false}; }

TEST_F(PlaceRequestTest, ScaleMasksFollowTheCellsOfBothMaps) {
  struct Case {
    const char* name;
    FakeReply block;
    FakeReply primary;
    Calls answer;
  };
  // Bits 12 and 13 are set even when both maps are 404, giving 0x3000. A level-7 cell adds bits 3
  // to 7, or 0xF8; the level-10 and level-4 cells together add bits 0 to 2 and 8 to 11, which
  // completes 0x3FFF. A 404 counts as a map without cells, but one failed or unreadable map fails
  // the whole answer with E_FAIL.
  const Case cases[] = {
      {"level-7 cell only",
       Body(ScaleMaskBody(13, {{7, {CellOf(block_, kTokyoX, kTokyoY, 128)}}})),
       Body(ScaleMaskBody(10, {})),
       {"Mask(3, 0x000030F8)"}},
      {"every level",
       Body(ScaleMaskBody(
           13, {{10, {CellOf(block_, kTokyoX, kTokyoY, 1024)}}, {7, {CellOf(block_, kTokyoX, kTokyoY, 128)}}})),
       Body(ScaleMaskBody(10, {{4, {CellOf(primary_, kTokyoX, kTokyoY, 16)}}})),
       {"Mask(3, 0x00003FFF)"}},
      {"both 404", Status(404), Status(404), {"Mask(3, 0x00003000)"}},
      {"one 500", Status(404), Status(500), {"MaskError(3, 0x80004005)"}},
      {"an unreadable map", Body({1, 2, 3}), Status(404), {"MaskError(3, 0x80004005)"}},
      {"an empty body", Body({}), Status(404), {"MaskError(3, 0x80004005)"}},
  };
  for (const Case& c : cases) {
    // Every case asks for the same two keys, so an object kept from the previous case could answer
    // from its caches without reading the new replies.
    object_ = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
    SetUp();
    loader_->replies[ScaleUrl(block_)] = c.block;
    loader_->replies[ScaleUrl(primary_)] = c.primary;
    EXPECT_EQ(Mask(), c.answer) << c.name;
  }
}

TEST_F(PlaceRequestTest, CachedMapsAnswerAtOnceAndFailuresAreNotCached) {
  // The empty body fails the request although the other map has a valid 404.
  loader_->replies[ScaleUrl(block_)] = Body({});
  loader_->replies[ScaleUrl(primary_)] = Status(404);
  EXPECT_EQ(Mask(), (Calls{"MaskError(3, 0x80004005)"}));
  loader_->replies[ScaleUrl(block_)] = Status(404);
  EXPECT_EQ(Mask(), (Calls{"Mask(3, 0x00003000)"}));
  const size_t asked = loader_->urls().size();
  // Two addresses for each of the two requests: the scale-10 map is asked for again, so its 404
  // was not kept from the failed request.
  EXPECT_EQ(asked, 4u);
  // Both 404 replies are now cached as having no data, so the same mask comes back without another
  // address being asked for.
  EXPECT_EQ(Mask(), (Calls{"Mask(3, 0x00003000)"}));
  EXPECT_EQ(loader_->urls().size(), asked);
  // West of the grid: an error answer and no server request.
  EXPECT_EQ(Mask(100 * 3600 * 256, kTokyoLat), (Calls{"MaskError(3, 0x80004005)"}));
  EXPECT_EQ(loader_->urls().size(), asked);
}

class RecordingLandNames : public com::Object<IVectorAccessCtrlCallback> {
 public:
  std::vector<std::u16string> names;
  HRESULT OnCompleteLandName(LONG id, BSTR prefecture, BSTR municipality) override {
    // The text is copied into strings the recorder owns, so the tests can compare it after the
    // callback has returned. A slash separates prefecture from municipality.
    names.push_back(std::u16string(automation::BstrView(prefecture)) + u"/" +
                    std::u16string(automation::BstrView(municipality)));
    return S_OK;
  }
};

TEST_F(PlaceRequestTest, LandNamesComeFromTheMeshAndACachedMeshAnswersAtOnce) {
  const MeshKey key = *ComputeMeshKey(kTokyoX, kTokyoY, 7);
  const std::string url =
      "http://127.0.0.1/GetLandName.cgi?MeshCode=" + std::to_string(key.MeshCode) + "&ScaleID=7&Xpos=0&Ypos=0";
  // A square covering the whole mesh.
  DivisionBody body(1);
  body.Block(true)
      .Line({{0, 0}, {4095, 0}, {4095, 4095}, {0, 4095}}, true)
      .Polygon({{0, false}}, 13, kChiyodaCp932, true);
  auto names = com::Make<RecordingLandNames>();
  // A 404 still returns S_OK but calls nothing back, unlike a mask request, where a 404 counts as
  // an answer.
  EXPECT_EQ(object_->RequestLandName(1, kTokyoLon, kTokyoLat, names.Get()), S_OK);  // 404
  EXPECT_TRUE(names->names.empty());
  loader_->replies[url] = Body(body.bytes());
  EXPECT_EQ(object_->RequestLandName(2, kTokyoLon, kTokyoLat, names.Get()), S_OK);
  EXPECT_EQ(names->names, std::vector<std::u16string>{u"東京都/千代田区"});
  EXPECT_EQ(object_->RequestLandName(3, kTokyoLon, kTokyoLat, names.Get()), S_OK);
  EXPECT_EQ(names->names.size(), 2u);
  // The 404 was not cached, so the second request asked again; the third was answered from the
  // mesh the second one stored. That makes two addresses for three requests.
  EXPECT_EQ(loader_->urls(), (std::vector<std::string>{url, url}));
  // No key west of the grid; a loader that fails without answering.
  EXPECT_EQ(object_->RequestLandName(4, 100 * 3600 * 256, kTokyoLat, names.Get()), E_FAIL);
  // 115200 is 128 unit codes times 900, exactly one mesh width. The shift is needed because the
  // mesh at Tokyo Station is cached and would answer without using the loader.
  const int32_t east_lon = kTokyoLon + 115200;  // the next mesh east
  const MeshKey east = *ComputeMeshKey(east_lon / 900, kTokyoLat / 600, 7);
  loader_->replies["http://127.0.0.1/GetLandName.cgi?MeshCode=" + std::to_string(east.MeshCode) +
                   "&ScaleID=7&Xpos=0&Ypos=0"] = FakeReply{200, {}, false, true};
  EXPECT_EQ(object_->RequestLandName(5, east_lon, kTokyoLat, names.Get()), E_FAIL);
  // Neither failed request called back, so the count is still that of requests 2 and 3.
  EXPECT_EQ(names->names.size(), 2u);
}

}  // namespace
}  // namespace fenric_vector
