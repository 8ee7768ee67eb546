// Decoders of picture files into device-independent images. Every decoder
// reads only inside the bytes it is given and refuses (nullopt) anything
// truncated, inconsistent or larger than kMaxImagePixels.
#pragma once

#include <gdi/byte_reader.h>
#include <gdi/dib_file.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ole {

// The DIB and BMP readers live in the drawing layer, which loads bitmap resources too.
using gdi::ByteReader;
using gdi::CreateBitmapFromImage;
using gdi::DecodeBmp;
using gdi::DibHeader;
using gdi::DibImage;
using gdi::kMaxImagePixels;
using gdi::ReadColorTable;
using gdi::ReadDibHeader;
using gdi::ReadDibPixels;

// An icon image: the colour image and its 1-bit AND mask of the same size.
struct IconImage {
  DibImage color;
  DibImage mask;
};

// The first image of a ".gif" file, on its logical screen, as 8 bits.
std::optional<DibImage> DecodeGif(std::span<const uint8_t> file);
// The largest (then deepest) image of a ".ico" file, or with a `wanted_width`
// the image whose width is nearest to it (then the larger, then the deepest).
// Images stored as PNG are passed over; a file with no other image is refused.
// A 32-bit image with an alpha channel comes out with its fully transparent
// pixels masked and black, as the mask-and-image drawing rule needs.
std::optional<IconImage> DecodeIco(std::span<const uint8_t> file, int wanted_width = 0);

}  // namespace ole
