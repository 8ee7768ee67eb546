#include "mesh_key.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

namespace fenric_vector {

void PrintTo(const MeshKey& k, std::ostream* os) {
  *os << "{" << k.MeshCode << ", " << k.ScaleID << ", " << k.Xpos << ", " << k.Ypos << "}";
}
void PrintTo(const MeshUnitOrigin& o, std::ostream* os) { *os << "(" << o.X << ", " << o.Y << ")"; }

namespace {

// (longitude * 1024, latitude * 1536) turns degrees into unit codes.
struct KeyCase {
  const char* place;
  int32_t x;
  int32_t y;
  int32_t scale_id;
  MeshKey expected;
};

// Mesh codes, columns and rows frozen from the japanmesh 1.3.3 npm package: the
// code of the aligned unit corner at the second level, and the column and row
// from the distance between that corner and the mesh's south-west corner.
const KeyCase kPublishedKeys[] = {
    {"Tokyo Station", 143121, 54806, 0, {533946, 0, 17, 22}},
    {"Tokyo Station", 143121, 54806, 3, {533946, 3, 2, 2}},
    {"Tokyo Station", 143121, 54806, 6, {533946, 6, 0, 0}},
    {"Tokyo Station", 143121, 54806, 7, {533946, 7, 0, 0}},
    {"Tokyo Station", 143121, 54806, 10, {533900, 10, 0, 0}},
    {"Sapporo Station", 144743, 66153, 0, {644142, 0, 103, 105}},
    {"Sapporo Station", 144743, 66153, 3, {644142, 3, 12, 13}},
    {"Sapporo Station", 144743, 66153, 6, {644142, 6, 1, 1}},
    {"Sapporo Station", 144743, 66153, 10, {644100, 10, 0, 0}},
    {"Sapporo Station", 144743, 66153, 13, {573800, 13, 0, 0}},
    {"Naha", 130745, 40262, 0, {392725, 0, 57, 70}},
    {"Naha", 130745, 40262, 6, {392725, 6, 0, 1}},
    {"Osaka Station", 138747, 53303, 0, {523503, 0, 123, 55}},
    {"Osaka Station", 138747, 53303, 3, {523503, 3, 15, 6}},
    {"Osaka Station", 138747, 53303, 13, {493000, 13, 0, 0}},
    {"Ishigaki", 127136, 37387, 0, {362441, 0, 32, 11}},
    {"Wakkanai", 145073, 69758, 0, {684105, 0, 49, 126}},
    {"Wakkanai", 145073, 69758, 3, {684105, 3, 6, 15}},
    {"Minamitorishima", 157675, 37303, 0, {365337, 0, 107, 55}},
    {"Minamitorishima", 157675, 37303, 7, {365337, 7, 0, 0}},
    {"Okinotorishima", 139346, 31372, 0, {303650, 0, 82, 12}},
    {"Okinotorishima", 139346, 31372, 6, {303650, 6, 1, 0}},
};

TEST(MeshKeyTest, MatchesPublishedMeshCodes) {
  for (const auto& c : kPublishedKeys) {
    SCOPED_TRACE(testing::Message() << c.place << " scale " << c.scale_id);
    auto key = ComputeMeshKey(c.x, c.y, c.scale_id);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->MeshCode, c.expected.MeshCode);
    EXPECT_EQ(key->ScaleID, c.expected.ScaleID);
    EXPECT_EQ(key->Xpos, c.expected.Xpos);
    EXPECT_EQ(key->Ypos, c.expected.Ypos);
  }
}

// Never 0, whatever the identifier: callers divide by it.
TEST(MeshKeyTest, UnitSubdivisionsHalveUpToScaleSeven) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 128},
                                                          {1, 64},
                                                          {4, 8},
                                                          {6, 2},
                                                          {7, 1},
                                                          {8, 1},
                                                          {13, 1},
                                                          {-1, 256},
                                                          {-23, 1 << 30},
                                                          {-24, 1 << 30},
                                                          {INT32_MIN, 1 << 30},
                                                          {14, 1},
                                                          {INT32_MAX, 1}};
  for (auto [id, n] : cases) EXPECT_EQ(UnitSubdivisions(id), n) << "scale " << id;
}

TEST(MeshKeyTest, NoKeyOutsideTheGridOrForUnknownScales) {
  EXPECT_FALSE(ComputeMeshKey(kMeshOriginX - 1, 54806, 0));
  EXPECT_FALSE(ComputeMeshKey(143121, kMeshOriginY - 1, 0));
  EXPECT_FALSE(ComputeMeshKey(INT32_MIN, INT32_MIN, 5));
  EXPECT_FALSE(ComputeMeshKey(143121, 54806, -1));
  EXPECT_FALSE(ComputeMeshKey(143121, 54806, 14));
  // 200 degrees east and 66 degrees 40 minutes north no longer fit the code's
  // two-digit fields.
  EXPECT_FALSE(ComputeMeshKey(200 * 1024, 54806, 0));
  EXPECT_FALSE(ComputeMeshKey(143121, 100 * 1536 * 2 / 3, 0));
  EXPECT_FALSE(ComputeMeshKey(INT32_MAX, INT32_MAX, 13));
  EXPECT_TRUE(ComputeMeshKey(200 * 1024 - 1, 100 * 1536 * 2 / 3 - 1, 0));

  // The grid origin itself is the first unit of every scale.
  for (int32_t id = kMinScaleID; id <= kMaxScaleID; ++id) {
    auto key = ComputeMeshKey(kMeshOriginX, kMeshOriginY, id);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, (MeshKey{170600, id, 0, 0}));
  }
  EXPECT_FALSE(MeshKeyOrigin(533946, -1, 0, 0));
  EXPECT_FALSE(MeshKeyOrigin(533946, 14, 0, 0));
}

// The origin of a computed key is the south-west corner of the unit: the point
// aligned down to 2^id unit codes from the grid origin. From scale 7 up that
// corner is also a mesh corner, so the column and row are 0.
TEST(MeshKeyTest, OriginOfComputedKeyIsTheAlignedCorner) {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (const auto& c : kPublishedKeys) points.emplace_back(c.x, c.y);
  for (int32_t x = kMeshOriginX; x < kMeshOriginX + 40000; x += 4099)
    for (int32_t y = kMeshOriginY; y < kMeshOriginY + 60000; y += 3001) points.emplace_back(x, y);

  for (auto [x, y] : points) {
    for (int32_t id = kMinScaleID; id <= kMaxScaleID; ++id) {
      SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ") scale " << id);
      auto key = ComputeMeshKey(x, y, id);
      ASSERT_TRUE(key);
      const int32_t c = 1 << id;
      const MeshUnitOrigin corner{(x - kMeshOriginX) / c * c + kMeshOriginX, (y - kMeshOriginY) / c * c + kMeshOriginY};
      EXPECT_EQ(MeshKeyOrigin(key->MeshCode, key->ScaleID, key->Xpos, key->Ypos), corner);
      EXPECT_LT(key->Xpos, UnitSubdivisions(id));
      EXPECT_LT(key->Ypos, UnitSubdivisions(id));
      if (id >= 7) {
        EXPECT_EQ(key->Xpos, 0);
        EXPECT_EQ(key->Ypos, 0);
      }
    }
  }
}

TEST(MeshKeyTest, KeysCompareFieldByField) {
  const std::vector<MeshKey> ascending = {
      {533945, 9, 9, 9}, {533946, 0, 9, 9}, {533946, 1, 0, 9}, {533946, 1, 1, 0}, {533946, 1, 1, 1}};
  for (size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(ascending[i], ascending[i + 1]);
    EXPECT_FALSE(ascending[i + 1] < ascending[i]);
    EXPECT_NE(ascending[i], ascending[i + 1]);
  }
  EXPECT_EQ((MeshKey{533946, 1, 1, 1}), (MeshKey{533946, 1, 1, 1}));
}

}  // namespace

}  // namespace fenric_vector
