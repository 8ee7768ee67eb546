#include "centre_mark.h"

#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/objects.h>

#include <array>
#include <cstdint>

namespace tarkel_sub_map {
namespace {

constexpr uint32_t kMarkColour = 0x00C5003F;  // 0x00RRGGBB: the frame's red

// Two-pixel arms from the edge of a 6-pixel hole to 4 pixels short of the
// icon's border, in each direction.
bool OnMark(int x, int y) {
  constexpr int kCentre = kCentreMarkSize / 2;
  const auto on_arm = [](int along, int across) {
    const int distance = along < kCentre ? kCentre - along : along - kCentre + 1;
    return (across == kCentre - 1 || across == kCentre) && distance > 3 && distance <= kCentre - 4;
  };
  return on_arm(x, y) || on_arm(y, x);
}

}  // namespace

HICON CreateCentreMarkIcon() {
  // The mask keeps the background where its bit is 1; rows are 32 bits.
  std::array<uint8_t, kCentreMarkSize * kCentreMarkSize / 8> mask;
  mask.fill(0xFF);
  std::array<uint32_t, kCentreMarkSize * kCentreMarkSize> colour{};
  for (int y = 0; y < kCentreMarkSize; ++y) {
    for (int x = 0; x < kCentreMarkSize; ++x) {
      if (!OnMark(x, y)) continue;
      mask[(y * kCentreMarkSize + x) / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      colour[y * kCentreMarkSize + x] = kMarkColour;
    }
  }
  const HBITMAP mask_bitmap = CreateBitmap(kCentreMarkSize, kCentreMarkSize, 1, 1, mask.data());
  const HBITMAP colour_bitmap = CreateBitmap(kCentreMarkSize, kCentreMarkSize, 1, 32, colour.data());
  HICON icon = 0;
  if (mask_bitmap && colour_bitmap) {
    ICONINFO info{TRUE, 0, 0, mask_bitmap, colour_bitmap};
    icon = CreateIconIndirect(&info);
  }
  if (mask_bitmap) DeleteObject(mask_bitmap);
  if (colour_bitmap) DeleteObject(colour_bitmap);
  return icon;
}

}  // namespace tarkel_sub_map
