// Decoding a set of map-like 320x240 GIF tiles into 8-bit bitmaps: with our
// codec, and, as the baseline, with giflib from the same bytes.
#include <gif_lib.h>
#include <image_codec/formats.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTiles = 16;

// Flat areas crossed by roads and speckled with labels, as map tiles are.
std::vector<uint8_t> MapLikeTile(int seed) {
  // A fixed seed makes mt19937 give the same numbers in each run, so the tiles stay comparable.
  std::mt19937 random(seed);
  image_codec::GifImage image;
  if (!image.Create(kWidth, kHeight, 8)) std::abort();
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = image.row(y);
    // Blocks of 64 x 48 pixels in colours 16 to 21: with seed 0, pixel (64, 48) gets (1 + 3) % 6 +
    // 16 = 20.
    for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>(((x + seed * 7) / 64 + (y / 48) * 3) % 6 + 16);
  }
  for (int road = 0; road < 12; ++road) {
    const int x0 = static_cast<int>(random() % kWidth);
    const int y0 = static_cast<int>(random() % kHeight);
    const int dx = static_cast<int>(random() % 5) - 2;
    // A road drops one row every two steps and leans by at most one column a step. Rows wrap at
    // the bottom; columns don't, so InRange drops the points past either side.
    for (int t = 0; t < 400; ++t) {
      const int x = x0 + t * dx / 2;
      const int y = y0 + t / 2;
      if (image.InRange(x, y % kHeight)) image.row(y % kHeight)[x] = static_cast<uint8_t>(40 + road % 3);
    }
  }
  for (int label = 0; label < 30; ++label) {
    // The origin leaves room for the 40 x 12 box: x reaches 279 + 39 = 318 at most, so the writes
    // below need no range check.
    const int x0 = static_cast<int>(random() % (kWidth - 40));
    const int y0 = static_cast<int>(random() % (kHeight - 12));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 40; ++x)
        if (random() % 3 == 0) image.row(y0 + y)[x0 + x] = 1;
  }
  std::vector<uint8_t> file;
  if (!image.Write(&file)) std::abort();
  return file;
}

const std::vector<std::vector<uint8_t>>& Tiles() {
  // Built on the first call and kept until the process ends, so both benchmarks decode the same
  // bytes.
  static const auto* tiles = [] {
    auto* t = new std::vector<std::vector<uint8_t>>;
    for (int i = 0; i < kTiles; ++i) t->push_back(MapLikeTile(i));
    return t;
  }();
  return *tiles;
}

void DecodeWithOurCodec(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& tile : Tiles()) {
      image_codec::GifImage image;
      if (!image.Read(tile)) std::abort();
      benchmark::DoNotOptimize(image.bits());
    }
  }
}
BENCHMARK(DecodeWithOurCodec);

void DecodeWithGiflib(benchmark::State& state) {
  struct Source {
    std::span<const uint8_t> data;
    size_t pos;
  };
  auto read = [](GifFileType* gif, GifByteType* out, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    // Near the end of the data giflib may ask for more than is left: with 3 bytes left and 255
    // asked, it gets 3 and is told so.
    const size_t count = std::min<size_t>(n, s->data.size() - s->pos);
    std::memcpy(out, s->data.data() + s->pos, count);
    s->pos += count;
    return static_cast<int>(count);
  };
  for (auto _ : state) {
    for (const auto& tile : Tiles()) {
      Source source{tile, 0};
      int error = 0;
      GifFileType* gif = DGifOpen(&source, read, &error);
      if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
      benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
      DGifCloseFile(gif, &error);
    }
  }
}
BENCHMARK(DecodeWithGiflib);

}  // namespace

// The baseline is found by its registered name, so renaming the function means changing this
// string too.
int main(int argc, char** argv) { return RunWithRatios(argc, argv, "DecodeWithGiflib"); }
