// The pictures of the main map's cursors and of the autoscroll origin marker,
// drawn here as 32 x 32 pixel art: '#' black, 'o' white, '.' transparent.
#include <main_map_input/pictures.h>

#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/scoped.h>

#include <array>
#include <cstdint>

namespace main_map_input {
namespace {

using Art = std::array<const char*, kPictureSize>;

// The open hand shown over the map body.
constexpr Art kOpenHand = {
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "...............##...............",
    "...........##.#oo###............", "..........#oo##oo#oo#...........", "..........#oo##oo#oo#.#.........",
    "...........#oo#oo#oo##o#........", "...........#oo#oo#oo#oo#........", ".........##.#ooooooo#oo#........",
    "........#oo##oooooooooo#........", "........#ooo#ooooooooo#.........", ".........#oooooooooooo#.........",
    "..........#ooooooooooo#.........", "..........#oooooooooo#..........", "...........#ooooooooo#..........",
    "............#oooooooo#..........", ".............#ooooooo#..........", ".............#ooooooo#..........",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

// The closed hand that holds the map while it is dragged.
constexpr Art kClosedHand = {
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "............##.##.##............", "...........#oo#oo#oo##..........", "...........#oooooooo#o#.........",
    "............#ooooooooo#.........", "...........##ooooooooo#.........", "..........#oooooooooo#..........",
    "..........#oooooooooo#..........", "...........#ooooooooo#..........", "............#oooooooo#..........",
    ".............#ooooooo#..........", ".............#ooooooo#..........", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

// A ring with four arrow tips around a dot: where autoscroll started.
constexpr Art kOrigin = {
    "................................", "...........##########...........", "........######oooo######........",
    ".......####oooooooooo####.......", "......###oooooooooooooo###......", ".....##oooooooo##oooooooo##.....",
    "....##ooooooooo##ooooooooo##....", "...##ooooooooo####ooooooooo##...", "..###oooooooo######oooooooo###..",
    "..##ooooooooo######ooooooooo##..", "..##oooooooo########oooooooo##..", ".##ooooooooo########ooooooooo##.",
    ".##ooooooo##oooooooo##ooooooo##.", ".##ooooo####oooooooo####ooooo##.", ".#ooooo#####oo####oo#####ooooo#.",
    ".#ooo#######oo####oo#######ooo#.", ".#ooo#######oo####oo#######ooo#.", ".#ooooo#####oo####oo#####ooooo#.",
    ".##ooooo####oooooooo####ooooo##.", ".##ooooooo##oooooooo##ooooooo##.", ".##ooooooooo########ooooooooo##.",
    "..##oooooooo########oooooooo##..", "..##ooooooooo######ooooooooo##..", "..###oooooooo######oooooooo###..",
    "...##ooooooooo####ooooooooo##...", "....##ooooooooo##ooooooooo##....", ".....##oooooooo##oooooooo##.....",
    "......###oooooooooooooo###......", ".......####oooooooooo####.......", "........######oooo######........",
    "...........##########...........", "................................",
};

// An icon (or a cursor with its hot spot in the middle) of the art: the mask
// is white where the art is transparent, the colour image black there.
HICON IconOfArt(const Art& art, BOOL is_icon) {
  constexpr int kMaskStride = kPictureSize / 8;  // 1 bit per pixel, rows padded to 2 bytes
  std::array<uint8_t, kMaskStride * kPictureSize> mask{};
  std::array<uint32_t, kPictureSize * kPictureSize> colour{};
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      const char pixel = art[y][x];
      if (pixel == '.') mask[y * kMaskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      colour[y * kPictureSize + x] = pixel == 'o' ? 0x00FFFFFF : 0;
    }
  }
  const gdi::ScopedObject mask_bitmap(CreateBitmap(kPictureSize, kPictureSize, 1, 1, mask.data()));
  const gdi::ScopedObject colour_bitmap(CreateBitmap(kPictureSize, kPictureSize, 1, 32, colour.data()));
  const ICONINFO info{is_icon, kPictureSize / 2, kPictureSize / 2, mask_bitmap.get(), colour_bitmap.get()};
  return CreateIconIndirect(&info);
}

}  // namespace

// Each picture is made once and kept for the life of the process, as the
// system keeps its shared cursors.
HCURSOR OpenHandCursor() {
  static const HCURSOR cursor = IconOfArt(kOpenHand, FALSE);
  return cursor;
}

HCURSOR ClosedHandCursor() {
  static const HCURSOR cursor = IconOfArt(kClosedHand, FALSE);
  return cursor;
}

HICON OriginMarkerIcon() {
  static const HICON icon = IconOfArt(kOrigin, TRUE);
  return icon;
}

}  // namespace main_map_input
