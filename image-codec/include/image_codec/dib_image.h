// Images held as DIB sections of 1, 2, 4 or 8 bits with a colour table (and
// 16, 24 or 32 bits for BMP files), read from and written to GIF and BMP.
//
// An image is prepared (size, depth, header and colour table), then gets its
// DIB section, then is read, drawn or written. The section copies the colour
// table when it is made: colours set later change the header's table, which
// the writers use, but not the section. Reading a GIF is the exception: the
// file's own table is applied to the section too unless the caller gave
// colours beforehand (as a map package gives its tiles' colours).
//
// Every reader works on bytes in memory and reads only inside them; sizes
// from a file are capped at kMaxImagePixels and computed in 64 bits.
#pragma once

#include <gdi/bitmap.h>
#include <gdi/scoped.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image_codec {

// Far above any map tile, far below what a header can claim.
inline constexpr int64_t kMaxImagePixels = int64_t{16} * 1024 * 1024;
// The largest file read by name or from an offset.
inline constexpr size_t kMaxFileBytes = size_t{256} * 1024 * 1024;

class DibImage {
 public:
  DibImage() = default;
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;
  virtual ~DibImage() = default;

  // Frees the section and the header with its colours.
  void Destroy();
  bool InRange(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Sets the size and depth. A change of any of the three frees the header
  // and the section; a new header gets the default colour table of its
  // depth, an existing one keeps its colours. False for a depth other than
  // 1, 2, 4, 8, 16, 24 or 32, or a size outside 1 to kMaxImagePixels.
  bool Prepare(int width, int height, int bits_per_pixel);
  // Makes the DIB section from the header when there is none (zero pixels).
  bool CreateSection();
  bool Create(int width, int height, int bits_per_pixel) {
    return Prepare(width, height, bits_per_pixel) && CreateSection();
  }

  // The whole of `data` as this image's file format. The base reads nothing.
  virtual bool Read(std::span<const uint8_t> data);
  // This image in its file format, appended to `out`. The base writes nothing.
  virtual bool Write(std::vector<uint8_t>* out) const;
  bool ReadFile(const std::string& path);
  // Creates or truncates the file at `path`.
  bool WriteFile(const std::string& path) const;

  // Copies at most the table's size of entries into the header's table.
  void SetColors(std::span<const RGBQUAD> colors);
  // The same from separate red, green and blue arrays; a missing blue array
  // is taken from green and a missing green one from red.
  void SetColors(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count);

  // BitBlt (SRCCOPY) of the image at (x, y) of `target`; a width or height
  // of -1 stands for the image's own.
  bool Draw(HDC target, int x, int y, int width = -1, int height = -1, int src_x = 0, int src_y = 0) const;
  // StretchBlt (SRCCOPY) with the target set to COLORONCOLOR; -1 stands for
  // the image's width and height, and for the source size the rest of the
  // image from the source origin.
  bool DrawStretched(HDC target, int x, int y, int width, int height, int src_x = 0, int src_y = 0, int src_width = -1,
                     int src_height = -1) const;

  int width() const { return width_; }
  int height() const { return height_; }
  int bits_per_pixel() const { return bits_per_pixel_; }
  int stride() const { return Stride(width_, bits_per_pixel_); }
  bool has_header() const { return has_header_; }
  HBITMAP section() const { return static_cast<HBITMAP>(section_.get()); }
  // The section's pixels, bottom-up rows of stride() bytes; null without a section.
  uint8_t* bits() const { return bits_; }
  // Row `y` counted from the top; the caller keeps y inside the image.
  uint8_t* row(int y) const { return bits_ + static_cast<size_t>(stride()) * (height_ - 1 - y); }
  // The header's colour table (2, 4, 16 or 256 entries by depth, else none).
  std::span<const RGBQUAD> colors() const { return colors_; }
  int transparent_index() const { return transparent_; }
  void set_transparent_index(int index) { transparent_ = index; }

  static int64_t Stride(int64_t width, int bits_per_pixel) { return ((width * bits_per_pixel + 31) / 32) * 4; }
  static int TableSize(int bits_per_pixel);

 protected:
  // A colour table read from a file: into the header, and into the section
  // as well when the caller gave no colours before the read.
  void ApplyFileColors(std::span<const RGBQUAD> colors);
  // The BITMAPINFOHEADER this image is described by.
  BITMAPINFOHEADER Header() const;

 private:
  void CopyColors(std::span<const RGBQUAD> colors);

  int width_ = 0;
  int height_ = 0;
  int bits_per_pixel_ = 0;
  int transparent_ = -1;
  bool has_header_ = false;
  bool colors_given_ = false;
  std::vector<RGBQUAD> colors_;
  gdi::ScopedObject section_;
  uint8_t* bits_ = nullptr;
};

}  // namespace image_codec
