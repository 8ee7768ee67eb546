// The two file formats of DibImage, and a holder that owns one image of
// either format.
#pragma once

#include <gdi/byte_reader.h>
#include <image_codec/dib_image.h>

#include <memory>

namespace image_codec {

// Windows bitmap files: a 14-byte file header, a BITMAPINFOHEADER (longer
// versions are skipped to their colour table), BI_RGB pixels, bottom-up.
// Reading refuses compressed and top-down files; the pixels are taken from
// the file header's offset. Writing gives a 40-byte header.
class BmpImage : public DibImage {
 public:
  bool Read(std::span<const uint8_t> data) override;
  bool Write(std::vector<uint8_t>* out) const override;
};

// GIF87a and GIF89a streams, always read into 8 bits on the logical screen.
// Every image of the stream is decoded into the bitmap from its top row
// down, in interlaced order where flagged; rows outside the bitmap are
// dropped, longer rows cut. A read succeeds only when the trailer is
// reached; rows decoded before a failure stay in the bitmap. Writing makes
// an interlaced GIF87a of an 8-bit image no wider or taller than 65535.
class GifImage : public DibImage {
 public:
  // Why the last image data failed: 0, or kNoMemory or kBadCodeSize.
  static constexpr int kNoMemory = -10;
  static constexpr int kBadCodeSize = -20;

  bool Read(std::span<const uint8_t> data) override;
  bool Write(std::vector<uint8_t>* out) const override;
  int decoder_error() const { return decoder_error_; }

 private:
  bool ReadImage(gdi::ByteReader& in, const std::vector<RGBQUAD>& global);

  int decoder_error_ = 0;
};

enum class ImageType { kNone = -1, kBmp = 0, kGif = 1 };

// Owns at most one image and knows its format.
class ImageHolder {
 public:
  ImageType type() const { return type_; }
  // The image, or null when the holder is empty.
  DibImage* image() const { return image_.get(); }

  // Replaces the image with an empty one of `type` (kNone empties the holder).
  DibImage* Make(ImageType type);
  // Prepares (or creates) the image, first making one of `type` when the
  // holder has none or one of another format.
  bool Prepare(int width, int height, int bits_per_pixel, ImageType type);
  bool Create(int width, int height, int bits_per_pixel, ImageType type);
  // Reads `length` bytes of the open file `fd` from `offset` as an image of
  // `type`; an image of that format already held keeps its header and colours.
  bool ReadAt(int fd, int64_t offset, size_t length, ImageType type);

 private:
  DibImage* Ensure(ImageType type);

  ImageType type_ = ImageType::kNone;
  std::unique_ptr<DibImage> image_;
};

}  // namespace image_codec
