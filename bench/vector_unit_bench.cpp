// A typical unit (from the test map service) decoded, and rendered in map
// style 0 and in map style 1 through the real renderers into a real 320 x 240,
// 24-bit unit picture, with the component's symbol sheets, the default note
// fonts and a map-like palette; the baseline writes as many bytes as the
// decoded unit holds with memset. A rendering is one whole unit as the map
// object draws it: its shapes, then the labels of the 3 x 3 block around it
// (here the unit's own list in all nine places), then the end of the unit.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/resource.h>

#include "default_note_font.h"
#include "ratio_reporter.h"
#include "reference_palette.h"
#include "style0_renderer.h"
#include "style1_renderer.h"
#include "unit_decoder.h"

namespace fenric_vector {
namespace {

constexpr LONG kRealScale = 25000;
constexpr size_t kFontSlots[] = {0, 1, 2, 3, 4, 8};
constexpr int32_t kCharWidth = 12;  // "あ" in the default 9-point Gothic

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

std::vector<uint8_t> TypicalUnit() {
  std::ifstream file(ZN_BENCH_DATA "/typical-unit.bin", std::ios::binary);
  std::vector<uint8_t> body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (body.empty()) Fail("cannot read " ZN_BENCH_DATA "/typical-unit.bin");
  return body;
}

UnitRequest TypicalRequest() {
  UnitRequest request;
  request.real_scale = kRealScale;
  return request;
}

struct DecoderSetup {
  explicit DecoderSetup(int32_t map_style) : palette(ReferencePalette()), decoder(map_style) {
    decoder.SetPalette(palette.data());
    for (size_t slot : kFontSlots) decoder.SetCharWidth(slot, kCharWidth);
  }
  std::array<COLORREF, 256> palette;
  UnitDecoder decoder;
};

// Bytes of the display list of the typical unit in map style 1.
size_t DecodedBytes() {
  static const size_t bytes = [] {
    const std::vector<uint8_t> body = TypicalUnit();
    DecoderSetup setup(1);
    UnitDisplayList list;
    if (DecodeUnit(setup.decoder, TypicalRequest(), body.data(), body.size(), &list) != S_OK) {
      Fail("the typical unit does not decode");
    }
    const size_t size = list.shapes_size + list.labels_size;
    FreeUnitDisplayList(list);
    return size;
  }();
  return bytes;
}

void DecodeTypicalUnit(benchmark::State& state) {
  const std::vector<uint8_t> body = TypicalUnit();
  DecoderSetup setup(static_cast<int32_t>(state.range(0)));
  const UnitRequest request = TypicalRequest();
  for (auto _ : state) {
    UnitDisplayList list;
    if (DecodeUnit(setup.decoder, request, body.data(), body.size(), &list) != S_OK) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(list.shapes);
    FreeUnitDisplayList(list);
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["list_bytes"] = static_cast<double>(DecodedBytes());
}
BENCHMARK(DecodeTypicalUnit)->Arg(0)->Arg(1);

// A renderer of one style set up as the map object sets it up, the typical
// unit decoded by it, and the unit picture selected into a memory DC.
class RenderSetup {
 public:
  explicit RenderSetup(int32_t map_style) : palette_(ReferencePalette()) {
    const HINSTANCE resources = ResourceModuleAt(VECTOR_RESOURCES_DIR);
    const LOGFONT gothic = DefaultNoteFont();
    if (map_style == 0) {
      auto renderer = std::make_unique<Style0UnitRenderer>(LoadIconSheets(resources));
      decoder_ = &renderer->decoder();
      width_ = Style0UnitRenderer::kPictureWidth;
      height_ = Style0UnitRenderer::kPictureHeight;
      renderer_ = std::move(renderer);
    } else {
      auto renderer = std::make_unique<Style1UnitRenderer>(LoadSymbolSheets(resources));
      for (size_t slot : kFontSlots) renderer->SetNoteFont(slot, &gothic);
      decoder_ = &renderer->decoder();
      width_ = Style1UnitRenderer::kCanvasWidth;
      height_ = Style1UnitRenderer::kCanvasHeight;
      renderer_ = std::move(renderer);
    }
    if (renderer_->SetColorTable(palette_.data(), 256) != S_OK) Fail("the palette is refused");
    decoder_->SetPalette(palette_.data());
    for (size_t slot : kFontSlots) decoder_->SetCharWidth(slot, kCharWidth);
    const std::vector<uint8_t> body = TypicalUnit();
    if (DecodeUnit(*decoder_, TypicalRequest(), body.data(), body.size(), &list_) != S_OK) {
      Fail("the typical unit does not decode");
    }
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    picture_ = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    target_ = CreateCompatibleDC(0);
    replaced_ = SelectObject(target_, picture_);
    if (!picture_ || !replaced_) Fail("cannot make the unit picture");
  }
  ~RenderSetup() {
    FreeUnitDisplayList(list_);
    SelectObject(target_, replaced_);
    DeleteDC(target_);
    DeleteObject(picture_);
  }

  void RenderUnit() {
    renderer_->Begin(target_, kRealScale, false);
    renderer_->DrawShapes(list_, 0, 0);
    for (int north = -1; north <= 1; ++north) {
      for (int east = -1; east <= 1; ++east) renderer_->DrawLabels(list_, east * width_, -north * height_);
    }
    renderer_->End();
  }

 private:
  std::array<COLORREF, 256> palette_;
  std::unique_ptr<UnitDrawer> renderer_;
  UnitDecoder* decoder_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  UnitDisplayList list_;
  HBITMAP picture_ = 0;
  HDC target_ = 0;
  HGDIOBJ replaced_ = 0;
};

void RenderTypicalUnit(benchmark::State& state) {
  RenderSetup setup(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    setup.RenderUnit();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RenderTypicalUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void MemsetDecodedBytes(benchmark::State& state) {
  std::vector<uint8_t> target(DecodedBytes());
  for (auto _ : state) {
    std::memset(target.data(), static_cast<int>(state.iterations() & 0xFF), target.size());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(target.size());
}
BENCHMARK(MemsetDecodedBytes);

}  // namespace
}  // namespace fenric_vector

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemsetDecodedBytes"); }
