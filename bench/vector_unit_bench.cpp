// A typical unit (from the test map service) decoded, and rendered in map
// style 0 and in map style 1 through the real renderers into a real 320 x 240,
// 24-bit unit picture, with the component's symbol sheets, the default note
// fonts and a map-like palette; the baseline writes as many bytes as the
// decoded unit holds with memset. A unit rendering is one whole unit as the
// map object draws it: its shapes, then the labels of the 3 x 3 block around
// it (here the unit's own list in all nine places), then the end of the unit;
// it is repeated and its median reported.
//
// A view is a real one: the 7 x 6 units from the test map service that cover
// a 1920 x 1080 view of land at 1:25,000, each rendered with the labels of its
// own eight neighbours and copied with BitBlt to its place in the view's
// 24-bit picture, in each style.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <zn_testing/oracle.h>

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

// A renderer of one style set up as the map object sets it up, drawing into
// a unit picture selected into a memory DC.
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
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    picture_ = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    target_ = CreateCompatibleDC(0);
    replaced_ = SelectObject(target_, picture_);
    if (!picture_ || !replaced_) Fail("cannot make the unit picture");
  }
  ~RenderSetup() {
    SelectObject(target_, replaced_);
    DeleteDC(target_);
    DeleteObject(picture_);
  }

  // The display list of `body`, which the caller frees.
  UnitDisplayList Decode(const std::vector<uint8_t>& body) {
    UnitDisplayList list;
    if (DecodeUnit(*decoder_, TypicalRequest(), body.data(), body.size(), &list) != S_OK)
      Fail("a unit does not decode");
    return list;
  }

  // Renders one unit: its shapes, then the labels of `neighbour(east, north)`
  // for each unit of the 3 x 3 block around it (north up).
  template <class Neighbour>
  void RenderUnit(const UnitDisplayList& list, Neighbour neighbour) {
    renderer_->Begin(target_, kRealScale, false);
    renderer_->DrawShapes(list, 0, 0);
    for (int north = -1; north <= 1; ++north) {
      for (int east = -1; east <= 1; ++east)
        renderer_->DrawLabels(neighbour(east, north), east * width_, -north * height_);
    }
    renderer_->End();
  }

  HDC target() const { return target_; }

 private:
  std::array<COLORREF, 256> palette_;
  std::unique_ptr<UnitDrawer> renderer_;
  UnitDecoder* decoder_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  HBITMAP picture_ = 0;
  HDC target_ = 0;
  HGDIOBJ replaced_ = 0;
};

void RenderTypicalUnit(benchmark::State& state) {
  RenderSetup setup(static_cast<int32_t>(state.range(0)));
  UnitDisplayList list = setup.Decode(TypicalUnit());
  for (auto _ : state) {
    setup.RenderUnit(list, [&](int, int) -> const UnitDisplayList& { return list; });
    benchmark::ClobberMemory();
  }
  FreeUnitDisplayList(list);
}
BENCHMARK(RenderTypicalUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kUnitWidth = 320;
constexpr int kUnitHeight = 240;
constexpr int kViewColumns = 7;  // units covering the view, the view's left and top edges inside the first ones
constexpr int kViewRows = 6;
constexpr int kViewLeft = 100;  // where the view starts in its top-left unit
constexpr int kViewTop = 60;

// The view's units and their neighbours from the test map service, by (east, north) from the top-left unit.
std::map<std::pair<int, int>, std::vector<uint8_t>> ViewBodies() {
  std::map<std::pair<int, int>, std::vector<uint8_t>> bodies;
  std::istringstream lines(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " ZN_BENCH_DATA "/view_units.py"));
  int east, north;
  std::string hex;
  while (lines >> east >> north >> hex) {
    std::vector<uint8_t>& body = bodies[{east, north}];
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
      body.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  if (bodies.size() != (kViewColumns + 2) * (kViewRows + 2)) Fail("the test map service gave no view");
  return bodies;
}

void RenderView(benchmark::State& state) {
  RenderSetup setup(static_cast<int32_t>(state.range(0)));
  std::map<std::pair<int, int>, UnitDisplayList> lists;
  for (const auto& [pos, body] : ViewBodies()) lists[pos] = body.empty() ? UnitDisplayList{} : setup.Decode(body);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, kViewWidth, kViewHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::ScopedObject view(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const gdi::ScopedDC view_dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection view_selected(view_dc.get(), view.get());
  for (auto _ : state) {
    for (int row = 0; row < kViewRows; ++row) {
      for (int column = 0; column < kViewColumns; ++column) {
        setup.RenderUnit(lists.at({column, -row}), [&](int east, int north) -> const UnitDisplayList& {
          return lists.at({column + east, -row + north});
        });
        BitBlt(view_dc.get(), column * kUnitWidth - kViewLeft, row * kUnitHeight - kViewTop, kUnitWidth, kUnitHeight,
               setup.target(), 0, 0, SRCCOPY);
      }
    }
    benchmark::ClobberMemory();
  }
  for (auto& [pos, list] : lists) FreeUnitDisplayList(list);
  state.counters["units"] = kViewColumns * kViewRows;
}
BENCHMARK(RenderView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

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
