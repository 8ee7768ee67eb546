// Helpers of the image codec's tests: files made by real encoders, read back
// by giflib and Pillow.
#pragma once

#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <gif_lib.h>
#include <image_codec/formats.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace codec_test {

// Each char becomes one byte, so zeros inside the text are kept.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) { return Bytes(zn_testing::ReadBytes(path)); }

inline void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Binary mode keeps the bytes as they are, with no change of line ends.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs image_oracle.py (Pillow) with `args`.
inline void Oracle(const std::string& args) {
  // IMAGE_ORACLE is a string literal that the compiler joins to its neighbours. `args` goes into
  // the command line unquoted, so a path with spaces would split.
  zn_testing::RunCommand(std::string(ZN_PYTHON) + " " IMAGE_ORACLE " " + args);
}

// A GIF as giflib decodes it: the first image's indexes (rows top down,
// image-sized), its colour table and its transparent index.
struct GiflibImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indexes;
  std::vector<RGBQUAD> colors;
  // -1 stands for no transparent colour, as in DibImage.
  int transparent = -1;
};

// Gives a second opinion on a GIF that doesn't depend on the codec under test. Empty when giflib
// can't open or fully read the stream, or finds no image in it.
inline std::optional<GiflibImage> DecodeWithGiflib(std::span<const uint8_t> file) {
  struct Source {
    std::span<const uint8_t> data;
    size_t pos = 0;
  } source{file};
  // giflib pulls its input through this callback and hands back `source` as UserData. The lambda
  // captures nothing, as it must convert to a plain function pointer.
  auto read = [](GifFileType* gif, GifByteType* out, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    // Near the end fewer bytes than asked for are returned, which giflib takes as a read error;
    // `pos` thus stays within the data.
    size_t count = std::min<size_t>(n, s->data.size() - s->pos);
    std::memcpy(out, s->data.data() + s->pos, count);
    s->pos += count;
    return static_cast<int>(count);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (!gif) return std::nullopt;
  std::optional<GiflibImage> result;
  // DGifSlurp reads the stream to its end, so damage behind the first image also gives an empty
  // result.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& saved = gif->SavedImages[0];
    GiflibImage image;
    image.width = saved.ImageDesc.Width;
    image.height = saved.ImageDesc.Height;
    // The pixels are copied because DGifCloseFile frees giflib's own. DGifSlurp has already put
    // interlaced rows in top-down order.
    image.indexes.assign(saved.RasterBits, saved.RasterBits + image.width * image.height);
    // The image's own map comes before the screen's. With neither, `colors` stays empty.
    const ColorMapObject* map = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map && i < map->ColorCount; ++i)
      image.colors.push_back(RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
    GraphicsControlBlock gcb;
    // The call fails when image 0 has no graphic control block, and `transparent` then keeps its
    // -1.
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) image.transparent = gcb.TransparentColor;
    result = std::move(image);
  }
  // Reached after a failed read as well, so the handle is released either way.
  DGifCloseFile(gif, &error);
  return result;
}

// The indexes of an 8-bit image, rows top down, each `width` bytes.
inline std::vector<uint8_t> Indexes(const image_codec::DibImage& image) {
  std::vector<uint8_t> out;
  // Copying by row leaves out the stride's padding and hides the bottom-up storage.
  for (int y = 0; y < image.height(); ++y) out.insert(out.end(), image.row(y), image.row(y) + image.width());
  return out;
}

// The image needs its section already, and `indexes` must hold at least width times height bytes,
// as no length is checked. The image can be const because the pixels lie in the section's memory.
inline void SetIndexes(const image_codec::DibImage& image, std::span<const uint8_t> indexes) {
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.row(y), indexes.data() + static_cast<size_t>(y) * image.width(), image.width());
}

// The colour table the DIB section itself holds.
inline std::vector<RGBQUAD> SectionColors(const image_codec::DibImage& image) {
  // The table is read through GDI and not from colors(), since the two can differ once a caller
  // has set colours.
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedSelection selected(dc.get(), image.section());
  std::vector<RGBQUAD> colors(256);
  // GetDIBColorTable returns how many entries it filled, 0 on failure, so a failed call gives an
  // empty table.
  colors.resize(GetDIBColorTable(dc.get(), 0, 256, colors.data()));
  return colors;
}

inline bool SameColors(std::span<const RGBQUAD> a, std::span<const RGBQUAD> b) {
  // Sizes are compared first, as std::equal would otherwise read past a shorter `b`. The reserved
  // byte is ignored because it carries no colour.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RGBQUAD& x, const RGBQUAD& y) {
           return x.rgbRed == y.rgbRed && x.rgbGreen == y.rgbGreen && x.rgbBlue == y.rgbBlue;
         });
}

}  // namespace codec_test
