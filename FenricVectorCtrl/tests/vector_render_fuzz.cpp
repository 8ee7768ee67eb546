// Draws whatever the style-1 decoder makes of arbitrary bytes. The body's
// first four bytes (the scrambling header, which the decoder skips) pick the
// magnification, the scale, the data kind and where the labels are drawn; the
// whole unit is then rendered as shapes and labels and reduced to a picture.
#include <array>
#include <cstdint>
#include <cstring>

#include <gdi/gdi.h>

#include "default_note_font.h"
#include "style1_renderer.h"

namespace {

constexpr std::array<LONG, 15> kScales = {781,    1562,    3125,    6250,    12500,   25000,   50000, 100000,
                                          200000, 400000, 800000, 1600000, 3200000, 6400000, 12345};

struct Fixture {
  std::array<COLORREF, 256> palette{};
  Style1UnitRenderer renderer{LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))};
  HDC target = CreateCompatibleDC(0);

  Fixture() {
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<COLORREF>(i * 0x010305);
    renderer.SetColorTable(palette.data(), 256);
    renderer.decoder().SetPalette(palette.data());
    const LOGFONT font = DefaultNoteFont();
    for (size_t slot : {0, 1, 2, 3, 4, 8}) {
      renderer.SetNoteFont(slot, &font);
      renderer.decoder().SetCharWidth(slot, 12);
    }
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    SelectObject(target, CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
};

}  // namespace

// fontconfig keeps caches of the fonts it has matched for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size < 4) return 0;
  UnitRequest request;
  request.magnification = 1 << (data[0] % 6);
  request.realScale = kScales[data[1] % kScales.size()];
  request.city = (data[2] & 1) != 0;
  UnitDisplayList list;
  if (DecodeUnit(fixture.renderer.decoder(), request, data, size, &list) != S_OK) return 0;
  const int dx = (data[3] % 3 - 1) * 960 * request.magnification;
  const int dy = (data[3] / 3 % 3 - 1) * 720 * request.magnification;
  fixture.renderer.Begin(fixture.target, request.realScale, request.city);
  fixture.renderer.DrawShapes(list, 0, 0);
  fixture.renderer.DrawLabels(list, dx, dy);
  fixture.renderer.End();
  FreeUnitDisplayList(list);
  return 0;
}
