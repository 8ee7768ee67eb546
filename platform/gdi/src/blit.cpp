// Block transfers: each destination pixel inside the clip takes its source
// pixel by nearest-neighbour mapping (one to one for BitBlt), converted to
// the destination's format, and combines it with the pattern and the
// destination through the ternary raster operation.
#include <gdi/blit.h>
#include <gdi/dc.h>

#include "blit_impl.h"
#include "dc_paint.h"
#include "row_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

using namespace gdi;

namespace {

// An operation uses an input when flipping that input's bit of the term index
// changes some result bit: the source is bit 1 (terms 0, 1, 4, 5 against 2, 3,
// 6, 7), the pattern bit 2 (terms 0-3 against 4-7).
constexpr uint8_t kTermsWithoutSource = 0x33;
constexpr uint8_t kTermsWithoutPattern = 0x0F;
bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & kTermsWithoutSource; }
bool UsesPattern(uint8_t code) { return ((code >> 4) ^ code) & kTermsWithoutPattern; }

// Copies 32-bit pixels, each with a fourth byte of 0: pixel values have no
// alpha byte.
void CopyWithoutAlpha(const RowBlock& block) {
  // Four pixels at a time as one vector.
  using Four = uint32_t __attribute__((vector_size(16)));
  constexpr Four kMask = {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu};
  const uint8_t* from = block.from;
  uint8_t* to = block.to;
  for (size_t row = 0; row < block.rows; ++row, from += block.from_step, to += block.to_step) {
    size_t i = 0;
    for (; i + 4 <= block.n; i += 4) {
      Four v;
      std::memcpy(&v, from + 4 * i, sizeof v);
      v &= kMask;
      std::memcpy(to + 4 * i, &v, sizeof v);
    }
    for (; i < block.n; ++i) {
      uint32_t v;
      std::memcpy(&v, from + 4 * i, 4);
      v &= 0xFFFFFFu;
      std::memcpy(to + 4 * i, &v, 4);
    }
  }
}

// Turns source pixel values into destination pixel values.
class Converter {
 public:
  Converter(const Surface& src, bool src_mono_ddb, COLORREF src_bk, const Surface& dst, const DcState& dst_state)
      : src_(src), dst_(dst), src_bk_(src_bk) {
    // 24- and 32-bit surfaces hold the same pixel values.
    const bool true_colour = (src.bpp == 24 || src.bpp == 32) && (dst.bpp == 24 || dst.bpp == 32);
    if (true_colour || (src.bpp == dst.bpp && (!src.Indexed() || SameColorTable(src, dst)))) {
      identity_ = true;
    } else if (src_mono_ddb) {
      lookup_ = true;
      table_.Set(0, ColorToPixel(dst, dst_state.text_color));
      table_.Set(1, ColorToPixel(dst, dst_state.bk_color));
    } else if (src.Indexed() && (dst.bpp == 24 || dst.bpp == 32)) {
      // A colour-table entry holds blue, green and red as a true-colour pixel
      // does; values past the table are black.
      lookup_ = true;
      for (int i = 0; i < src.color_count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, &src.colors[i], sizeof pixel);
        table_.Set(static_cast<size_t>(i), pixel & 0xFFFFFFu);
      }
    } else if (src.Indexed()) {
      lookup_ = true;
      for (int i = 0; i < (1 << src.bpp); ++i)
        table_.Set(static_cast<size_t>(i), FromColor(PixelToColor(src, static_cast<uint32_t>(i))));
    }
  }

  // Monochrome pixels as raster bits: 0 stays 0, 1 sets every bit of a destination pixel.
  static Converter MaskBits(const Surface& src, const Surface& dst) {
    Converter convert(src, dst);
    convert.lookup_ = true;
    convert.table_.Set(1, dst.Mask());
    return convert;
  }

  // Whether CopyBlock can convert: a copy of whole bytes between surfaces of
  // the same values, or an 8-bit indexed source through its colour lookup.
  bool CopiesRows() const {
    if (identity_) return src_.bpp >= 8;
    return lookup_ && src_.bpp == 8 && dst_.bpp >= 8;
  }

  // Converts `count` pixels of each of `rows` source rows from row `sy` and
  // column `sx` into the destination rows from `dy` and column `dx`, as
  // pixel by pixel would. The rows go from the last to the first, which is
  // upwards in memory (surfaces are stored bottom-up): the processor then
  // reads and writes each picture as one rising stream, which it fetches
  // ahead far better than rows stepping downwards.
  void CopyBlock(int sy, int sx, int dy, int dx, int count, int rows) const {
    const auto in_bytes = static_cast<size_t>(src_.bpp / 8), out_bytes = static_cast<size_t>(dst_.bpp / 8);
    const RowBlock block{src_.Row(sy + rows - 1) + in_bytes * static_cast<size_t>(sx),
                         src_.stride,
                         dst_.Row(dy + rows - 1) + out_bytes * static_cast<size_t>(dx),
                         dst_.stride,
                         static_cast<size_t>(count),
                         static_cast<size_t>(rows)};
    if (identity_ && src_.bpp != dst_.bpp) {
      if (src_.bpp == 24) {
        WidenRows(block);
      } else {
        NarrowRows(block);
      }
    } else if (identity_ && src_.bpp == 32) {
      CopyWithoutAlpha(block);
    } else if (identity_) {
      for (size_t row = 0; row < block.rows; ++row)
        std::memmove(block.to + block.to_step * static_cast<ptrdiff_t>(row),
                     block.from + block.from_step * static_cast<ptrdiff_t>(row), out_bytes * block.n);
    } else {
      table_.Rows(block, dst_.bpp / 8);
    }
  }

  uint32_t operator()(uint32_t pixel) {
    if (identity_) return pixel;
    if (lookup_) return table_[pixel];
    const COLORREF color = PixelToColor(src_, pixel);
    if (color != last_color_) {
      last_color_ = color;
      last_pixel_ = FromColor(color);
    }
    return last_pixel_;
  }

 private:
  // Colour to monochrome: the source's background colour is 1, everything else 0.
  uint32_t FromColor(COLORREF color) const {
    if (dst_.bpp == 1) return color == src_bk_ ? 1 : 0;
    return ColorToPixel(dst_, color);
  }

  Converter(const Surface& src, const Surface& dst) : src_(src), dst_(dst), src_bk_(0) {}

  const Surface& src_;
  const Surface& dst_;
  COLORREF src_bk_;
  bool identity_ = false;
  bool lookup_ = false;
  PixelLookup table_;
  COLORREF last_color_ = CLR_INVALID;
  uint32_t last_pixel_ = 0;
};

// A source rectangle in device pixels, already normalised, with mirroring flags.
struct SourceArea {
  const Surface* surface;
  int64_t left, top, width, height;
  bool mirror_x, mirror_y;
};

// Maps destination offset i of `extent` onto source offset of `source_extent`.
int64_t MapOffset(int64_t i, int64_t extent, int64_t source_extent, bool mirror) {
  const int64_t j = static_cast<int64_t>((static_cast<__int128>(2 * i + 1) * source_extent) / (2 * extent));
  return mirror ? source_extent - 1 - j : j;
}

void Normalise(int64_t* start, int64_t* extent, bool* mirror) {
  if (*extent < 0) {
    *start += *extent;
    *extent = -*extent;
    *mirror = !*mirror;
  }
}

// A one-to-one copy through the clip, a block of rows for each clip
// rectangle: the destination columns [first_column, end_column) and rows
// [first_row, end_row) whose source pixel exists. The order of the blocks
// cannot show, since source and destination never share bits here (a DC
// copying onto itself reads from a copy).
void CopyRows(const Target& target, int64_t x, int64_t y, const SourceArea& source, const Converter& convert,
              int64_t first_column, int64_t end_column, int64_t first_row, int64_t end_row) {
  // Destination column dx reads source column dx + shift_x, likewise for rows.
  const int64_t shift_x = source.left - x, shift_y = source.top - y;
  first_column = std::max(first_column, -shift_x);
  end_column = std::min(end_column, source.surface->width - shift_x);
  first_row = std::max(first_row, -shift_y);
  end_row = std::min(end_row, source.surface->height - shift_y);
  for (const RECT& r : target.clip) {
    const int64_t from = std::max<int64_t>(first_column, r.left), to = std::min<int64_t>(end_column, r.right);
    const int64_t top = std::max<int64_t>(first_row, r.top), bottom = std::min<int64_t>(end_row, r.bottom);
    if (from >= to || top >= bottom) continue;
    convert.CopyBlock(static_cast<int>(top + shift_y), static_cast<int>(from + shift_x), static_cast<int>(top),
                      static_cast<int>(from), static_cast<int>(to - from), static_cast<int>(bottom - top));
  }
}

void Transfer(const Dc& dst, int64_t x, int64_t y, int64_t width, int64_t height, const SourceArea* source,
              Converter* convert, DWORD rop) {
  const uint8_t code = RopCode(rop);
  const Target target = TargetOf(dst);
  const Surface& out = target.surface;
  const uint32_t mask = out.Mask();
  Paint pattern{};
  if (UsesPattern(code)) pattern = BrushPaint(dst, *dst.state.brush, R2_COPYPEN);
  const int64_t first_column = std::max<int64_t>(x, 0);
  const int64_t end_column = std::min<int64_t>(x + width, out.width);
  if (first_column >= end_column) return;
  const int64_t first_row = std::max<int64_t>(y, target.top);
  const int64_t end_row = std::min<int64_t>(y + height, target.bottom);
  if (source && rop == SRCCOPY && width == source->width && height == source->height && !source->mirror_x &&
      !source->mirror_y && convert->CopiesRows()) {
    CopyRows(target, x, y, *source, *convert, first_column, end_column, first_row, end_row);
    return;
  }
  std::vector<int64_t> columns;  // the source column of each destination column, -1 outside the source
  if (source) {
    for (int64_t dx = first_column; dx < end_column; ++dx) {
      const int64_t sx = source->left + MapOffset(dx - x, width, source->width, source->mirror_x);
      columns.push_back(sx >= 0 && sx < source->surface->width ? sx : -1);
    }
  }
  for (int64_t dy = first_row; dy < end_row; ++dy) {
    int64_t sy = 0;
    if (source) {
      sy = source->top + MapOffset(dy - y, height, source->height, source->mirror_y);
      if (sy < 0 || sy >= source->surface->height) continue;
    }
    for (const RECT& r : target.clip) {
      if (dy < r.top || dy >= r.bottom) continue;
      const int64_t from = std::max<int64_t>(first_column, r.left);
      const int64_t to = std::min<int64_t>(end_column, r.right);
      for (int64_t dx = from; dx < to; ++dx) {
        uint32_t s = 0;
        if (source) {
          const int64_t sx = columns[static_cast<size_t>(dx - first_column)];
          if (sx < 0) continue;
          s = (*convert)(source->surface->Get(static_cast<int>(sx), static_cast<int>(sy)));
        }
        uint32_t p = 0;
        if (!pattern.none) pattern.At(dx, dy, &p);
        const int px = static_cast<int>(dx), py = static_cast<int>(dy);
        uint32_t value;
        switch (rop) {
          case SRCCOPY: value = s; break;
          case PATCOPY: value = p; break;
          case SRCAND: value = s & out.Get(px, py) & mask; break;
          case SRCPAINT: value = (s | out.Get(px, py)) & mask; break;
          case SRCINVERT: value = (s ^ out.Get(px, py)) & mask; break;
          default: value = Rop3(code, p, s, out.Get(px, py), mask);
        }
        out.Set(px, py, value);
      }
    }
  }
}

BOOL Blit(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int src_x, int src_y, int src_width,
          int src_height, DWORD rop, const char* function) {
  const uint8_t code = RopCode(rop);
  auto dst = Find<Dc>(dst_handle);
  if (!dst) return FALSE;
  std::shared_ptr<Dc> src;
  std::unique_lock<std::mutex> dst_guard(dst->lock, std::defer_lock);
  std::unique_lock<std::mutex> src_guard;
  if (UsesSource(code)) {
    src = Find<Dc>(src_handle);
    if (!src) return FALSE;
  }
  if (src && src != dst) {
    src_guard = std::unique_lock<std::mutex>(src->lock, std::defer_lock);
    std::lock(dst_guard, src_guard);
  } else {
    dst_guard.lock();
  }
  dst->Record(function, {x, y, width, height, src_x, src_y, src_width, src_height, static_cast<int32_t>(rop)});
  int64_t dx = dst->ToDeviceX(x), dy = dst->ToDeviceY(y), dw = width, dh = height;
  bool mirror_x = false, mirror_y = false;
  Normalise(&dx, &dw, &mirror_x);
  Normalise(&dy, &dh, &mirror_y);
  if (dw == 0 || dh == 0) return TRUE;
  if (!src) {
    Transfer(*dst, dx, dy, dw, dh, nullptr, nullptr, rop);
    return TRUE;
  }
  int64_t sx = src->ToDeviceX(src_x), sy = src->ToDeviceY(src_y), sw = src_width, sh = src_height;
  Normalise(&sx, &sw, &mirror_x);
  Normalise(&sy, &sh, &mirror_y);
  if (sw == 0 || sh == 0) return TRUE;
  // A DC copying onto itself reads from a copy, so overlapping areas come out as they were.
  Bitmap& bitmap = *src->bitmap;
  std::vector<uint8_t> copy;
  Surface in = bitmap.View();
  if (src == dst) {
    copy = bitmap.bits;
    in.bits = copy.data();
  }
  const SourceArea area{&in, sx, sy, sw, sh, mirror_x, mirror_y};
  const Surface out = dst->bitmap->View();
  Converter convert(in, bitmap.MonochromeDdb(), src->state.bk_color, out, dst->state);
  Transfer(*dst, dx, dy, dw, dh, &area, &convert, rop);
  return TRUE;
}

}  // namespace

namespace gdi {

void BlitBitmap(const Dc& dst, int x, int y, int width, int height, Bitmap& source, int src_x, int src_y, int src_width,
                int src_height, DWORD rop, bool mask_bits) {
  int64_t dx = dst.ToDeviceX(x), dy = dst.ToDeviceY(y), dw = width, dh = height;
  int64_t sx = src_x, sy = src_y, sw = src_width, sh = src_height;
  bool mirror_x = false, mirror_y = false;
  Normalise(&dx, &dw, &mirror_x);
  Normalise(&dy, &dh, &mirror_y);
  Normalise(&sx, &sw, &mirror_x);
  Normalise(&sy, &sh, &mirror_y);
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  const Surface in = source.View();
  const Surface out = dst.bitmap->View();
  const SourceArea area{&in, sx, sy, sw, sh, mirror_x, mirror_y};
  Converter convert = mask_bits ? Converter::MaskBits(in, out)
                                : Converter(in, source.MonochromeDdb(), RGB(255, 255, 255), out, dst.state);
  Transfer(dst, dx, dy, dw, dh, &area, &convert, rop);
}

}  // namespace gdi

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (UsesSource(RopCode(rop))) return FALSE;
  return Blit(dc, x, y, width, height, 0, 0, 0, width, height, rop, "PatBlt");
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
  return Blit(dst, x, y, width, height, src, src_x, src_y, width, height, rop, "BitBlt");
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
  return Blit(dst, x, y, width, height, src, src_x, src_y, src_width, src_height, rop, "StretchBlt");
}
