// Draws whatever the decoders of both map styles make of arbitrary bytes. The
// body's first four bytes (the scrambling header, which the decoder skips)
// pick the magnification, the scale, the data kind and where the labels are
// drawn; the whole unit is then rendered as shapes and labels by the style-0
// renderer into the picture, by the style-1 renderer through its canvas, and
// by both straight into the DC at a printer's size of unit.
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

constexpr DeviceUnit kPrinterUnit{1500, 1125, false};

struct Fixture {
  std::array<COLORREF, 256> palette{};
  Style0UnitRenderer plain{LoadIconSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))};
  Style1UnitRenderer renderer{LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))};
  Style0UnitRenderer plain_device{LoadIconSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR)), kPrinterUnit};
  Style1UnitRenderer renderer_device{LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR)), kPrinterUnit};
  HDC target = CreateCompatibleDC(0);

  Fixture() {
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<COLORREF>(i * 0x010305);
    const LOGFONT font = DefaultNoteFont();
    for (UnitDrawer* drawer : {static_cast<UnitDrawer*>(&plain), static_cast<UnitDrawer*>(&renderer),
                               static_cast<UnitDrawer*>(&plain_device), static_cast<UnitDrawer*>(&renderer_device)}) {
      drawer->SetColorTable(palette.data(), 256);
    }
    for (UnitDecoder* decoder :
         {&plain.decoder(), &renderer.decoder(), &plain_device.decoder(), &renderer_device.decoder()}) {
      decoder->SetPalette(palette.data());
      for (size_t slot : {0, 1, 2, 3, 4, 8}) decoder->SetCharWidth(slot, 12);
    }
    for (size_t slot : {0, 1, 2, 3, 4, 8}) {
      renderer.SetNoteFont(slot, &font);
      renderer_device.SetNoteFont(slot, &font);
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
  // On a device data are drawn at their own size or at twice it.
  request.magnification = 1 << (data[0] % 2);
  render(fixture.plain_device, fixture.plain_device.decoder());
  render(fixture.renderer_device, fixture.renderer_device.decoder());
  return 0;
}

}  // namespace
}  // namespace fenric_vector

// fontconfig keeps caches of the fonts it has matched for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fenric_vector::FuzzOneInput(data, size);
}
