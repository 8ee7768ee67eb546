// Reading packages into the index, and finding a unit's tiles.
#include "krt_index.h"

#include <kernel/regular_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace krt {
namespace {

constexpr size_t kChunkHeadSize = 6;
constexpr size_t kTileHeadSize = 12;
constexpr size_t kMaxColors = 256;

int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned first, so that shifting it by 24 cannot run into the sign
// bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Sequential reads and skips inside a file of known size.
class FileReader {
 public:
  explicit FileReader(const std::string& path) : fd_(kernel::OpenRegularFile(path.c_str(), O_RDONLY)) {
    struct stat info {};
    // If the size cannot be read it stays 0, and a skip of one byte or more from the start then
    // fails.
    if (fd_ && ::fstat(fd_.get(), &info) == 0) size_ = info.st_size;
  }
  bool ok() const { return static_cast<bool>(fd_); }
  int64_t position() const { return position_; }

  // Up to `n` bytes; the number read.
  size_t Read(uint8_t* out, size_t n) {
    size_t got = 0;
    // pread may return less than asked or be interrupted, so the loop goes on until n bytes, the
    // end of the file or an error. A short count therefore means that no more could be read.
    while (got < n) {
      const ssize_t r = ::pread(fd_.get(), out + got, n - got, position_ + static_cast<int64_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    position_ += static_cast<int64_t>(got);
    return got;
  }
  bool ReadAll(uint8_t* out, size_t n) { return Read(out, n) == n; }
  // False when the skip would pass the end of the file.
  bool Skip(uint64_t n) {
    if (n > static_cast<uint64_t>(size_ - position_)) return false;
    position_ += static_cast<int64_t>(n);
    return true;
  }

 private:
  kernel::UniqueFd fd_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

bool IsTag(const uint8_t* tag, const char* name) { return tag[0] == name[0] && tag[1] == name[1]; }

bool KnownHeader(const uint8_t* h) {
  const uint16_t magic = static_cast<uint16_t>(h[0] | h[1] << 8);
  const uint16_t version = static_cast<uint16_t>(h[2] | h[3] << 8);
  // A version passes if its low byte is 0, whatever the high byte, or if it is exactly 1: 0x0200
  // is accepted and 0x0101 is not.
  return (magic == 0x504D || magic == 0x706D) && ((version & 0xFF) == 0 || version == 0x0001);
}

bool SizeAllowed(int64_t size, int64_t limit) { return size > 0 && size <= limit; }

// Where a unit pixel range [from, to] lies inside 0..limit-1, or nothing.
bool Clip(int from, int to, int limit, int* first, int* last) {
  *first = std::max(from, 0);
  *last = std::min(to, limit - 1);
  // A range wholly outside ends up reversed: 330 to 400 with limit 320 gives first 330 and last
  // 319, hence false.
  return *first <= *last;
}

}  // namespace

// Appends one package's tiles to the level tables without sorting them, so SortTables has to run
// before the next FindTiles. A refused file leaves no trace, because each refusal comes before the
// entry is stored. A file that breaks off later still counts as read and keeps the tiles found up
// to that point.
Index::ReadResult Index::AddFile(const std::string& path, const std::atomic<bool>& stop) {
  FileReader in(path);
  FileEntry entry;
  entry.path = path;
  if (!in.ok() || !in.ReadAll(entry.header.data(), 4) || !KnownHeader(entry.header.data())) return ReadResult::kRefused;
  // Tiles refer to their file by this index, so it is taken before the entry is pushed.
  const int file_index = static_cast<int>(files_.size());
  if (!in.ReadAll(entry.header.data() + 4, kHeaderSize - 4)) {
    files_.push_back(std::move(entry));  // a header cut short: a package without tiles
    return ReadResult::kRead;
  }
  const uint8_t* h = entry.header.data();
  entry.bits_per_pixel = I16(h + 20);
  entry.tile_width = I16(h + 24);
  entry.tile_height = I16(h + 26);
  const int64_t width11 = I32(h + 28);
  const int64_t height11 = I32(h + 32);
  // TileBoxAt divides by the pixel sizes, so zero must not get past this test.
  if (entry.tile_width <= 0 || entry.tile_height <= 0 || !SizeAllowed(width11, kMaxLevel11Size) ||
      !SizeAllowed(height11, kMaxLevel11Size))
    return ReadResult::kRefused;
  files_.push_back(std::move(entry));
  // The entry has been moved from, so the loop works on the stored one. The reference holds
  // because files_ does not grow again during this call.
  FileEntry& file = files_.back();

  size_t tiles = 0;
  for (;;) {
    if (stop.load()) return ReadResult::kStopped;
    uint8_t head[kChunkHeadSize];
    if (!in.ReadAll(head, sizeof head) || IsTag(head, "--")) break;
    const uint32_t length = U32(head + 2);
    // The first table with at least one whole colour wins; later ones fall through to the plain
    // skip at the end of the chain.
    if (IsTag(head, "C-") && file.colors_size == 0) {
      file.colors_offset = in.position();
      // Rounded down to whole 4-byte colours, so 1027 becomes 1024. At most 256 colours are
      // loaded: with a length of 2000, 1024 bytes are read and 976 skipped, which leaves the
      // reader at the next chunk.
      file.colors_size = length & ~3u;
      const size_t count = std::min<size_t>(length / 4, kMaxColors);
      file.colors.resize(count);
      if (!in.ReadAll(reinterpret_cast<uint8_t*>(file.colors.data()), count * 4) || !in.Skip(length - count * 4)) {
        file.colors.clear();  // a table cut short colours nothing
        file.colors_size = 0;
        break;
      }
    } else if (IsTag(head, "L-") || IsTag(head, "l-")) {
      uint8_t tile_head[kTileHeadSize];
      // The length test also keeps the two subtractions of the head size below from wrapping
      // around. Reaching the tile limit ends the reading of this file, not just of this chunk.
      if (length < kTileHeadSize || tiles == kMaxTilesPerFile || !in.ReadAll(tile_head, sizeof tile_head)) break;
      const int level = I16(tile_head);
      if (level < kMinLevel || level > kMaxLevel) break;
      // Level 15 is a valid level whose tiles are stepped over, so its table stays empty and they
      // do not count toward the limit.
      if (level <= kMaxIndexedLevel) {
        Tile tile;
        tile.level = level;
        tile.file = file_index;
        // The reader now stands just past the tile head, so offset and size describe the tile's
        // data alone.
        tile.offset = in.position();
        tile.size = length - static_cast<uint32_t>(kTileHeadSize);
        tile.box = TileBoxAt(level, I32(tile_head + 4), I32(tile_head + 8), file.tile_width, file.tile_height, width11,
                             height11);
        tables_[level - kMinLevel].push_back(tile);
        ++tiles;
      }
      if (!in.Skip(length - kTileHeadSize)) break;
    } else if (!in.Skip(length)) {
      break;
    }
  }
  return ReadResult::kRead;
}

void Index::SortTables() {
  for (auto& table : tables_) {
    // FindTiles searches by y1, so that is the first key. The stable sort keeps tiles with equal
    // corners in the order in which their files were added.
    std::stable_sort(table.begin(), table.end(), [](const Tile& a, const Tile& b) {
      return a.box.y1 != b.box.y1 ? a.box.y1 < b.box.y1 : a.box.x1 < b.box.x1;
    });
  }
}

// The result points into the tables, so it is valid only until the next AddFile or SortTables.
// has_table tells a level without any tiles from one that merely has none in this unit.
UnitTiles Index::FindTiles(int64_t unit_x, int64_t unit_y, int level_index) const {
  UnitTiles result;
  if (level_index < 0 || level_index >= kLevelCount || tables_[level_index].empty()) return result;
  result.has_table = true;
  const int level = level_index + kMinLevel;
  const TileBox unit = UnitBox(level, unit_x, unit_y);
  const std::vector<Tile>& table = tables_[level_index];
  // Skips the tiles that end south of the unit. The rest are all tested, because tile heights
  // differ between packages and the order by y1 says nothing about where a tile starts.
  auto first = std::lower_bound(table.begin(), table.end(), unit.y0,
                                [](const Tile& tile, int64_t y) { return tile.box.y1 < y; });
  for (auto it = first; it != table.end(); ++it) {
    const TileBox& box = it->box;
    // The comparisons include equality because x1 and y1 are the start of a tile's last pixel,
    // which still belongs to it.
    if (box.y1 >= unit.y0 && unit.y1 >= box.y0 && box.x1 >= unit.x0 && unit.x1 >= box.x0)
      result.tiles.push_back({&*it, TileRectInUnit(level, unit, box)});
  }
  if (result.tiles.empty()) return result;

  // Each tile covers its rectangle and one row and column beyond it, so
  // tiles that meet with a pixel's gap still count as covering.
  std::vector<uint8_t> covered(kUnitWidth * kUnitHeight, 0);
  for (const PlacedTile& placed : result.tiles) {
    int left, right, top, bottom;
    // Here right and bottom count as inside, although drawing stops before them. A tile drawn over
    // columns 0 to 159 has right = 160 and marks column 160 too, so a neighbour starting at 161
    // leaves no hole.
    if (!Clip(placed.rect.left, placed.rect.right, kUnitWidth, &left, &right) ||
        !Clip(placed.rect.top, placed.rect.bottom, kUnitHeight, &top, &bottom))
      continue;
    for (int y = top; y <= bottom; ++y)
      std::fill(&covered[y * kUnitWidth + left], &covered[y * kUnitWidth + right] + 1, 1);
  }
  // A single unmarked pixel among the 320 x 240 makes the coverage 0.
  result.coverage = std::find(covered.begin(), covered.end(), 0) == covered.end() ? 1 : 0;
  return result;
}

}  // namespace krt
