/*
 * Tests how a package file becomes an index and how the index answers for a unit. MakePackage
 * turns a JSON spec into a file, AddFile reads it, SortTables orders the tables, and FindTiles
 * gives rectangles and a coverage value. Rectangles are compared with the answers of an outside
 * Python oracle, the rest with case tables and literal values.
 */
#include "krt_index.h"
#include "package_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using krt::Index;
using krt_test::MakePackage;
using krt_test::Tile;

const std::atomic<bool> kGoOn{false};

// The x code, 108584, is already a multiple of 4; the y code, 17438, is not, so level-11 tests
// align it: 17438 & -4 is 17436.
constexpr int kUnitX = 0x1A800 + 40;  // unit codes inside the map grid
constexpr int kUnitY = 0x4400 + 30;

TEST(KrtPackage, HeadersAcceptedAndRefused) {
  struct Case {
    const char* name;
    std::string spec;
    Index::ReadResult result;
  };
  // The low version byte must be 0 unless the whole version is 1: 256 passes, 257 does not. The
  // size limit is INT32_MAX >> 13 = 262,143, since 262,144 << 13 is 2^31. A header of 30 bytes is
  // accepted even with a zero tile size.
  const Case cases[] = {
      {"MP version 0", R"({"magic": "MP"})", Index::ReadResult::kRead},
      {"mp version 0x0100", R"({"magic": "mp", "version": 256})", Index::ReadResult::kRead},
      {"version 1", R"({"version": 1})", Index::ReadResult::kRead},
      {"version 0x0101", R"({"version": 257})", Index::ReadResult::kRefused},
      {"version 2", R"({"version": 2})", Index::ReadResult::kRefused},
      {"other magic", R"({"magic": "PM"})", Index::ReadResult::kRefused},
      {"magic cut short", R"({"header_bytes": 3})", Index::ReadResult::kRefused},
      {"header cut short", R"({"header_bytes": 30, "tile_px": [0, 0]})", Index::ReadResult::kRead},
      {"zero tile width", R"({"tile_px": [0, 240]})", Index::ReadResult::kRefused},
      {"negative tile height", R"({"tile_px": [320, -240]})", Index::ReadResult::kRefused},
      {"zero level-11 width", R"({"tile11": [0, 2400]})", Index::ReadResult::kRefused},
      {"level-11 height past 32 bits at level -2", R"({"tile11": [3600, 262144]})", Index::ReadResult::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    Index index;
    EXPECT_EQ(index.AddFile(MakePackage(dir.path() / "a.krt", c.spec), kGoOn), c.result);
    // The specs give no chunks, so even an accepted package must leave the tables empty.
    for (int i = 0; i < krt::kLevelCount; ++i) EXPECT_TRUE(index.table(i).empty());
  }
  Index index;
  EXPECT_EQ(index.AddFile("/nonexistent/a.krt", kGoOn), Index::ReadResult::kRefused);
}

TEST(KrtPackage, TileRectanglesMatchExactArithmeticAtEveryLevel) {
  zn_testing::TempDir dir;
  struct Shift {
    int dx, dy;
  };
  // Pixel offsets from the unit's corner, positive to the east and south: {-5, -3} hangs over the
  // north-west corner, and {319, 239} nominally leaves one pixel of overlap.
  const Shift shifts[] = {{0, 0}, {1, 1}, {37, 100}, {-5, -3}, {319, 239}};
  std::string chunks;
  std::vector<std::pair<int, Shift>> placed;
  // The unit of each level holding (kUnitX, kUnitY): its codes are multiples of the level's factor.
  auto unit_of = [](int level) {
    // Level 11 gives 1 << 2 = 4 codes, level -2 gives 32,768, and from level 13 on a unit is one
    // code wide. And-ing with -factor rounds a code down to a multiple.
    const int factor = 1 << std::max(13 - level, 0);
    return std::pair<int, int>(kUnitX & -factor, kUnitY & -factor);
  };
  for (int level = krt::kMinLevel; level <= krt::kMaxIndexedLevel; ++level) {
    for (const Shift& s : shifts) {
      chunks += (chunks.empty() ? "" : ", ") + Tile(level, unit_of(level).first, unit_of(level).second, s.dx, s.dy);
      placed.push_back({level, s});
    }
  }
  Index index;
  ASSERT_EQ(index.AddFile(MakePackage(dir.path() / "a.krt", "{\"chunks\": [" + chunks + "]}"), kGoOn),
            Index::ReadResult::kRead);
  index.SortTables();

  std::vector<std::string> questions;
  std::vector<std::string> ours;
  for (int level = krt::kMinLevel; level <= krt::kMaxIndexedLevel; ++level) {
    const auto [ux, uy] = unit_of(level);
    // Level indexes start at level -2, hence the + 2.
    auto found = index.FindTiles(ux, uy, level + 2);
    ASSERT_TRUE(found.has_table);
    for (const krt::PlacedTile& p : found.tiles) {
      // The tile's head as written, from the file.
      std::ifstream in(index.files()[0].path, std::ios::binary);
      // The offset points at the GIF data, just after the tile's x and y. The index's own box will
      // not do here, since its positions may have been snapped to the pixel grid.
      in.seekg(p.tile->offset - 8);
      int32_t xy[2];
      in.read(reinterpret_cast<char*>(xy), 8);
      std::ostringstream q;
      q << level << " " << ux << " " << uy << " " << xy[0] << " " << xy[1] << " 320 240 3600 2400";
      // Question and answer are stored side by side because tiles come back in table order, not in
      // the order of `placed`.
      questions.push_back(q.str());
      std::ostringstream r;
      r << p.rect.left << " " << p.rect.top << " " << p.rect.right << " " << p.rect.bottom;
      ours.push_back(r.str());
    }
  }
  ASSERT_EQ(ours.size(), placed.size());
  const auto expected = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " KRT_RECT_ORACLE, questions);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(questions[i]);
    ASSERT_NE(expected[i], "inexact");
    EXPECT_EQ(ours[i], expected[i]);
  }
}

TEST(KrtPackage, FineLevelPositionsSnapToThePixelGrid) {
  // 1,000,001 * 10,000 / 28,125 = 355,555 pixels, * 28,125 / 10,000 = 999,998.
  EXPECT_EQ(krt::TileBoxAt(13, 1'000'001, 0, 320, 240, 3600, 2400).x0, 999'998);
  // Already on the grid: 128,102,400 * 10,000 / 28,125 is exactly 45,547,520 pixels, so the
  // position comes back unchanged.
  EXPECT_EQ(krt::TileBoxAt(13, 128'102'400, 0, 320, 240, 3600, 2400).x0, 128'102'400);
}

TEST(KrtPackage, CoverageOfAUnit) {
  const int ux = kUnitX & -4, uy = kUnitY & -4;
  struct Case {
    const char* name;
    std::string spec;
    int coverage;
  };
  // Tiles of half a unit: the package's level-11 width is 1800.
  auto halves = [&](int gap) {
    // A level-11 unit spans 4 * 900 = 3600 positions, so 1800 is half its width. The second tile
    // starts at pixel 160 + gap.
    return R"({"tile_px": [160, 240], "tile11": [1800, 2400], "chunks": [)" + Tile(11, ux, uy) + ", " +
           Tile(11, ux, uy, 160 + gap, 0) + "]}";
  };
  // One uncovered column between two tiles still counts as covered: with gap 1 they take 0 to 160
  // and 161 to 321. One column missing at the unit's west edge does not, as the shifted tile
  // shows. The last tile starts at ux + 8, two units further east, so the level has a table but
  // the unit has no tile.
  const Case cases[] = {
      {"one covering tile", "{\"chunks\": [" + Tile(11, ux, uy) + "]}", 1},
      {"a covering tile shifted one pixel", "{\"chunks\": [" + Tile(11, ux, uy, 1, 0) + "]}", 0},
      {"two halves", halves(0), 1},
      {"two halves a pixel apart", halves(1), 1},
      {"two halves two pixels apart", halves(2), 0},
      {"one half", R"({"tile_px": [160, 240], "tile11": [1800, 2400], "chunks": [)" + Tile(11, ux, uy) + "]}", 0},
      {"a tile of the next unit only", "{\"chunks\": [" + Tile(11, ux + 8, uy) + "]}", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    Index index;
    index.AddFile(MakePackage(dir.path() / "a.krt", c.spec), kGoOn);
    index.SortTables();
    auto found = index.FindTiles(ux, uy, 13);
    EXPECT_TRUE(found.has_table);
    EXPECT_EQ(found.coverage, c.coverage);
  }
  // Tiles of another level only: no table for this one.
  zn_testing::TempDir dir;
  Index index;
  index.AddFile(MakePackage(dir.path() / "a.krt", "{\"chunks\": [" + Tile(12, ux, uy) + "]}"), kGoOn);
  // An empty unit gives coverage -1 as well; has_table tells the two apart.
  auto found = index.FindTiles(ux, uy, 13);
  EXPECT_FALSE(found.has_table);
  EXPECT_EQ(found.coverage, -1);
}

TEST(KrtPackage, ChunksAndWhereAFileStops) {
  const int ux = kUnitX & -4, uy = kUnitY & -4;
  struct Case {
    const char* name;
    std::string chunks;
    size_t tiles;
    int colors;  // entries of the file's table
    int first_red;
  };
  const std::string red = R"({"tag": "C-", "colors": [[200, 1, 2], [3, 4, 5]]})";
  const std::string blue = R"({"tag": "C-", "colors": [[9, 9, 250]]})";
  const std::string tile = Tile(11, ux, uy);
  // The counts tell skipping from stopping. With a bad chunk between two tiles, 1 means the second
  // was not reached; a level 15 tile before a good one gives 1 because reading went on. A tile
  // head takes 2 + 2 + 4 + 4 = 12 bytes, so a length of 11 is one short.
  const Case cases[] = {
      {"c- skipped, C- sets the colours", R"({"tag": "c-", "data": "01020304"}, )" + red + ", " + tile, 1, 2, 200},
      {"the first C- counts", red + ", " + blue + ", " + tile, 1, 2, 200},
      {"E- F- X- and unknown tags skipped",
       R"({"tag": "E-", "data": "00"}, {"tag": "F-"}, {"tag": "X-", "data": "ffff"}, {"tag": "Qq", "data": "01"}, )" +
           tile,
       1, 0, 0},
      {"lower-case tile tag", Tile(11, ux, uy, 0, 0, R"(, "tag": "l-")"), 1, 0, 0},
      {"the end chunk ends", tile + R"(, {"tag": "--"}, )" + tile, 1, 0, 0},
      {"a tile chunk shorter than its head stops", tile + R"(, {"tag": "L-", "data": "0b00", "length": 11}, )" + tile,
       1, 0, 0},
      {"a level out of range stops", tile + ", " + Tile(16, ux, uy) + ", " + tile, 1, 0, 0},
      {"level 15 is passed over", Tile(15, ux, uy) + ", " + tile, 1, 0, 0},
      {"a payload past the end keeps its tile and stops", tile + ", " + Tile(11, ux, uy, 0, 0, R"(, "length": 9999)"),
       2, 0, 0},
      {"a colour table past the end stops, unused", R"({"tag": "C-", "colors": [[1, 2, 3]], "length": 4000}, )" + tile,
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zn_testing::TempDir dir;
    Index index;
    ASSERT_EQ(index.AddFile(MakePackage(dir.path() / "a.krt", "{\"chunks\": [" + c.chunks + "]}"), kGoOn),
              Index::ReadResult::kRead);
    size_t tiles = 0;
    for (int i = 0; i < krt::kLevelCount; ++i) tiles += index.table(i).size();
    EXPECT_EQ(tiles, c.tiles);
    ASSERT_EQ(index.files().size(), 1u);
    const krt::FileEntry& file = index.files()[0];
    EXPECT_EQ(static_cast<int>(file.colors.size()), c.colors);
    if (c.colors > 0) {
      EXPECT_EQ(file.colors[0].rgbRed, c.first_red);
    }
  }
}

TEST(KrtPackage, EqualTilesKeepFileAndChunkOrder) {
  const int ux = kUnitX & -4, uy = kUnitY & -4;
  zn_testing::TempDir dir;
  Index index;
  for (const char* name : {"a.krt", "b.krt"}) {
    // Payloads of one and two bytes mark the first and second equal tile through their size. The
    // neighbour between them lies outside the unit and must not turn up.
    const std::string chunks = Tile(11, ux, uy, 0, 0, R"(, "data": "01")") + ", " + Tile(11, ux + 4, uy) + ", " +
                               Tile(11, ux, uy, 0, 0, R"(, "data": "0202")");
    ASSERT_EQ(index.AddFile(MakePackage(dir.path() / name, "{\"chunks\": [" + chunks + "]}"), kGoOn),
              Index::ReadResult::kRead);
    index.SortTables();
  }
  auto found = index.FindTiles(ux, uy, 13);
  ASSERT_EQ(found.tiles.size(), 4u);
  std::vector<std::pair<int, uint32_t>> order;
  for (const auto& p : found.tiles) order.push_back({p.tile->file, p.tile->size});
  EXPECT_EQ(order, (std::vector<std::pair<int, uint32_t>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}}));
}

TEST(KrtPackage, AStopRequestEndsTheFileBetweenChunks) {
  zn_testing::TempDir dir;
  Index index;
  // The flag is set before the call, so the file's one tile must not reach table 13, the one for
  // level 11.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(index.AddFile(MakePackage(dir.path() / "a.krt", "{\"chunks\": [" + Tile(11, 0, 0) + "]}"), stop),
            Index::ReadResult::kStopped);
  EXPECT_TRUE(index.table(13).empty());
}

}  // namespace
