// Draws whatever the decoders of both map styles make of arbitrary bytes. The
// body's first four bytes (the scrambling header, which the decoder skips)
// pick the magnification, the scale, the data kind and where the labels are
// drawn; the whole unit is then rendered as shapes and labels by the style-0
// renderer into the picture, and by the style-1 renderer through its canvas.
#include <array>
#include <cstdint>
#include <cstring>

#include <gdi/gdi.h>

#include "default_note_font.h"
#include "style0_renderer.h"
#include "style1_renderer.h"

namespace fenric_vector {
namespace {

constexpr std::array<LONG, 15> kScales = {781,    1562,   3125,   6250,    12500,   25000,   50000, 100000,
                                          200000, 400000, 800000, 1600000, 3200000, 6400000, 12345};

struct Fixture {
  std::array<COLORREF, 256> palette{};
  Style0UnitRenderer plain{LoadIconSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))};
  Style1UnitRenderer renderer{LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))};
  HDC target = CreateCompatibleDC(0);

  Fixture() {
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<COLORREF>(i * 0x010305);
    renderer.SetColorTable(palette.data(), 256);
    renderer.decoder().SetPalette(palette.data());
    plain.SetColorTable(palette.data(), 256);
    plain.decoder().SetPalette(palette.data());
    const LOGFONT font = DefaultNoteFont();
    for (size_t slot : {0, 1, 2, 3, 4, 8}) {
      renderer.SetNoteFont(slot, &font);
      renderer.decoder().SetCharWidth(slot, 12);
      plain.decoder().SetCharWidth(slot, 12);
    }
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    SelectObject(target, CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
};

int FuzzOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size < 4) return 0;
  UnitRequest request;
  request.magnification = 1 << (data[0] % 6);
  request.real_scale = kScales[data[1] % kScales.size()];
  request.city = (data[2] & 1) != 0;
  auto render = [&](UnitDrawer& drawer, UnitDecoder& decoder) {
    UnitDisplayList list;
    if (DecodeUnit(decoder, request, data, size, &list) != S_OK) return;
    const int dx = (data[3] % 3 - 1) * decoder.coords().width() * request.magnification;
    const int dy = (data[3] / 3 % 3 - 1) * decoder.coords().height() * request.magnification;
    drawer.Begin(fixture.target, request.real_scale, request.city);
    drawer.DrawShapes(list, 0, 0);
    drawer.DrawLabels(list, dx, dy);
    drawer.End();
    FreeUnitDisplayList(list);
  };
  render(fixture.plain, fixture.plain.decoder());
  render(fixture.renderer, fixture.renderer.decoder());
  return 0;
}

}  // namespace
}  // namespace fenric_vector

// fontconfig keeps caches of the fonts it has matched for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fenric_vector::FuzzOneInput(data, size);
}
