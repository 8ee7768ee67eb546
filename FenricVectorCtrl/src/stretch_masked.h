// Symbols drawn into any device context by fills alone: each opaque pixel of
// a sheet cell becomes one filled rectangle of the size the cell is stretched
// to, so a symbol needs no blit and keeps its shape on a vector page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gdi/types.h>

namespace fenric_vector {

// The pixels of a 1-, 4- or 8-bit DIB section, read as colour-table indexes.
class SheetPixels {
 public:
  SheetPixels() = default;
  // Empty for anything but a 1-, 4- or 8-bit DIB section.
  explicit SheetPixels(HBITMAP bitmap);

  bool Contains(int x, int y) const { return bits_ && x >= 0 && y >= 0 && x < width_ && y < height_; }
  // The index of pixel (x, y), counted from the top; (x, y) must be contained.
  uint8_t Index(int x, int y) const;

 private:
  const uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  int bits_per_pixel_ = 0;
};

// The colour table of a DIB section as COLORREFs; empty when it has none.
std::vector<COLORREF> ColorTableOf(HBITMAP bitmap);

// A cell of a sheet: the colours come from `colors` through `table`; a pixel
// is opaque where `mask` holds index 0 (black, as the masks mark with white
// what is transparent).
struct MaskedCell {
  const SheetPixels& colors;
  const COLORREF* table;
  size_t table_size;
  const SheetPixels& mask;
  int x;
  int y;
  int size;  // square cells
};

// Stretches `cell` to dw x dh at (x, y) of `dc`: for each opaque source pixel
// (j, i) fills (x + j dw / size, y + i dh / size) to (x + (j + 1) dw / size + 1,
// y + (i + 1) dh / size + 1) in its colour, making a brush only when the
// colour changes. Source pixels outside either sheet are left out.
void StretchMasked(HDC dc, int x, int y, int dw, int dh, const MaskedCell& cell);

}  // namespace fenric_vector
