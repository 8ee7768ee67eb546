// BitBlt of one unit picture (320 x 240) between DIB sections: same format at
// 24 and 32 bits, an 8-bit section with a colour table into 24 and 32 bits,
// and 24 into 32 bits. The baseline copies the 24-bit picture's rows with
// memcpy.
#include <cstring>
#include <optional>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/scoped.h>

#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A section of the unit picture's size selected into its own memory DC.
class Section {
 public:
  explicit Section(int bpp) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[256];
    } info{};
    info.header =
        BITMAPINFOHEADER{sizeof info.header, kWidth, kHeight, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    if (bpp == 8) {
      info.header.biClrUsed = 256;
      for (int i = 0; i < 256; ++i)
        info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    }
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
    dc_.reset(CreateCompatibleDC(0));
    selected_.emplace(dc_.get(), bitmap_.get());
    auto* bytes = static_cast<uint8_t*>(bits);
    const size_t size = static_cast<size_t>((kWidth * bpp + 31) / 32 * 4) * kHeight;
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  }
  HDC dc() const { return dc_.get(); }

 private:
  gdi::ScopedObject bitmap_;
  gdi::ScopedDC dc_;
  std::optional<gdi::ScopedSelection> selected_;
};

void Blit(benchmark::State& state, int src_bpp, int dst_bpp) {
  const Section src(src_bpp), dst(dst_bpp);
  for (auto _ : state) {
    if (!BitBlt(dst.dc(), 0, 0, kWidth, kHeight, src.dc(), 0, 0, SRCCOPY)) {
      state.SkipWithError("BitBlt failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(Blit, same_24, 24, 24);
BENCHMARK_CAPTURE(Blit, same_32, 32, 32);
BENCHMARK_CAPTURE(Blit, palette_8_to_24, 8, 24);
BENCHMARK_CAPTURE(Blit, palette_8_to_32, 8, 32);
BENCHMARK_CAPTURE(Blit, widen_24_to_32, 24, 32);

void MemcpyRows(benchmark::State& state) {
  constexpr size_t kRow = kWidth * 3;
  std::vector<uint8_t> src(kRow * kHeight, 7), dst(kRow * kHeight);
  for (auto _ : state) {
    for (size_t row = 0; row < kHeight; ++row) std::memcpy(dst.data() + row * kRow, src.data() + row * kRow, kRow);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MemcpyRows);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemcpyRows"); }
