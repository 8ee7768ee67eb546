// Local raster packages (".krt") and the index of their tiles.
//
// A package, little-endian throughout:
//   0  magic "MP" or "mp"           20 bits per pixel of the tiles (int16)
//   2  version: low byte 0, or 1    24 tile width, 26 tile height in pixels (int16)
//   28 tile width, 32 tile height in positions at level 11 (int32)
//   40 chunks: tag (2 bytes), payload length (uint32), payload
// Chunks: "C-" the colour table of every tile (RGBQUADs; the first one in a
// file counts), "L-" or "l-" one tile (level int16, 2 bytes unused, west x
// and south y int32, then GIF data), "--" the end; others are skipped.
//
// The index keeps one table per level index (0 to 17), sorted stably by the
// tiles' north edge, then east edge, so tiles with equal keys keep file and
// chunk order: later tiles are drawn over earlier ones.
#pragma once

#include "krt_geometry.h"

#include <gdi/bitmap.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace krt {

inline constexpr size_t kHeaderSize = 40;
// More tiles than any package of a map sheet holds; beyond it a file stops.
inline constexpr size_t kMaxTilesPerFile = size_t{1} << 18;
// Level-11 tile sizes above this would not fit 32-bit positions at level -2.
inline constexpr int64_t kMaxLevel11Size = INT32_MAX >> 13;

struct FileEntry {
  std::string path;
  std::array<uint8_t, kHeaderSize> header{};
  int bits_per_pixel = 0;
  int tile_width = 0;  // pixels
  int tile_height = 0;
  int64_t colors_offset = 0;
  uint32_t colors_size = 0;     // bytes, a multiple of 4; 0 without a table
  std::vector<RGBQUAD> colors;  // at most 256
};

struct Tile {
  int level = 0;
  int file = 0;  // in the index's file list
  int64_t offset = 0;
  uint32_t size = 0;  // bytes of GIF data
  TileBox box;
};

// A tile of a unit and where it lands in the unit.
struct PlacedTile {
  const Tile* tile;
  PixelRect rect;
};

struct UnitTiles {
  bool has_table = false;         // false: the level index has no tiles at all, or is out of range
  std::vector<PlacedTile> tiles;  // in table order
  // -1 no tile, 0 some unit pixel left uncovered, 1 every pixel covered.
  int coverage = -1;
};

class Index {
 public:
  enum class ReadResult { kRead, kRefused, kStopped };

  // Reads the package at `path` and adds its tiles to the tables (unsorted
  // until SortTables). kRefused: it cannot be opened, or its magic, version
  // or tile sizes are not a package's. A chunk that cannot be read ends the
  // file with the tiles before it kept. `stop` is checked between chunks.
  ReadResult AddFile(const std::string& path, const std::atomic<bool>& stop);
  void SortTables();

  // The tiles of the unit (unit_x, unit_y) at `level_index` that overlap it,
  // with their rectangles and the coverage they give.
  UnitTiles FindTiles(int64_t unit_x, int64_t unit_y, int level_index) const;

  const std::vector<FileEntry>& files() const { return files_; }
  const std::vector<Tile>& table(int level_index) const { return tables_[level_index]; }

 private:
  std::vector<FileEntry> files_;
  std::array<std::vector<Tile>, kLevelCount> tables_;
};

}  // namespace krt
