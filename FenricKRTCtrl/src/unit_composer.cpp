/*
 * Paints one map unit into a new screen-compatible bitmap: the background first, then each placed
 * tile in the order given, reopening its package for the GIF data. ReadTile decodes one image at a
 * time for ComposeUnit. A tile that cannot be read clears a flag and the rest are still drawn.
 */
#include "unit_composer.h"

#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <image_codec/formats.h>
#include <kernel/regular_file.h>

#include <fcntl.h>

namespace krt {
namespace {

// Reads the tile's GIF into `image`, in the package's colours when it has
// a colour table.
bool ReadTile(const FileEntry& file, const Tile& tile, image_codec::ImageHolder& image) {
  kernel::UniqueFd fd = kernel::OpenRegularFile(file.path.c_str(), O_RDONLY);
  if (!fd) return false;
  // If Prepare fails, the tile is still read, just without the package's colours set.
  if (!file.colors.empty() &&
      image.Prepare(file.tile_width, file.tile_height, file.bits_per_pixel, image_codec::ImageType::kGif))
    image.image()->SetColors(file.colors);
  return image.ReadAt(fd.get(), tile.offset, tile.size, image_codec::ImageType::kGif);
}

}  // namespace

ComposedUnit ComposeUnit(const Index& index, const UnitTiles& tiles, COLORREF background) {
  ComposedUnit unit;
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedObject bitmap(CreateCompatibleBitmap(0, kUnitWidth, kUnitHeight));
  if (!dc || !bitmap) return unit;
  {
    // Leaving this block ends the selections, so the bitmap is out of the DC before it is released
    // to the caller.
    gdi::ScopedSelection selected(dc.get(), bitmap.get());
    gdi::ScopedObject brush(CreateSolidBrush(background));
    gdi::ScopedSelection brushed(dc.get(), brush.get());
    if (!selected || !brushed) return unit;
    PatBlt(dc.get(), 0, 0, kUnitWidth, kUnitHeight, PATCOPY);
    for (const PlacedTile& placed : tiles.tiles) {
      image_codec::ImageHolder image;
      if (!ReadTile(index.files()[placed.tile->file], *placed.tile, image)) {
        unit.every_tile_drawn = false;
        continue;
      }
      const PixelRect& r = placed.rect;
      image.image()->Draw(dc.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }
  unit.bitmap = static_cast<HBITMAP>(bitmap.release());
  return unit;
}

}  // namespace krt
