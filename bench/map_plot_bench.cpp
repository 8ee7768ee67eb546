// The map plot control's repaint of a full-screen view whose units are all
// held as pictures, and one drag step of 8 pixels, against the baseline of a
// plain blit of a 24-bit picture of the same 1920 x 1080 area onto the
// 32-bit surface (the same conversion the units need).
#include "map_plot_ctrl.h"

#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <ole/picture.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr LONG kX = 143052;  // a unit in Tokyo at 1:781
constexpr LONG kY = 54804;
constexpr LONG kEightPixels = 23;  // position units across at 1:781

HBITMAP MakeSection(int width, int height, int bits_per_pixel) {
  BITMAPINFO info{};
  info.bmiHeader = {
      sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bits_per_pixel), BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) std::abort();
  auto* bytes = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i < static_cast<size_t>(width) * height * bits_per_pixel / 8; ++i) bytes[i] = i * 7 & 0xFF;
  return bitmap;
}

// A 32-bit memory DC of the view's size, like a window surface.
struct Target {
  gdi::ScopedObject bitmap{MakeSection(kWidth, kHeight, 32)};
  gdi::ScopedDC dc{CreateCompatibleDC(0)};
  gdi::ScopedSelection selected{dc.get(), bitmap.get()};
};

com::ComPtr<IPicture> MakeUnitPicture() {
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = MakeSection(320, 240, 24);
  com::ComPtr<IPicture> picture;
  if (FAILED(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, picture.ReleaseAndGetVoidAddress()))) std::abort();
  return picture;
}

// A control centred in Tokyo whose engine holds a picture of every unit the
// view and an 8-pixel move of it show.
com::ComPtr<fenric_map::MapPlotCtrl> WarmControl() {
  auto control = com::Make<fenric_map::MapPlotCtrl>();
  control->put_Longitude(kX * 900 + 450);
  control->put_Latitude(kY * 600 + 300);
  control->put_RealScale(781);
  control->engine().sink().WithCache([](fenric_map::PictureCache& cache) {
    cache.SetGridUnits(8 * 7);
    for (LONG x = kX - 4; x <= kX + 4; ++x) {
      for (LONG y = kY - 3; y <= kY + 3; ++y) {
        cache.Store({x, y, 781}, MakeUnitPicture(), fenric_map::UnitState::kComplete);
      }
    }
  });
  return control;
}

void PlainBlitOfTheView(benchmark::State& state) {
  Target target;
  gdi::ScopedObject picture(MakeSection(kWidth, kHeight, 24));
  gdi::ScopedDC source(CreateCompatibleDC(0));
  gdi::ScopedSelection selected(source.get(), picture.get());
  for (auto _ : state) {
    if (!BitBlt(target.dc.get(), 0, 0, kWidth, kHeight, source.get(), 0, 0, SRCCOPY)) std::abort();
  }
}
BENCHMARK(PlainBlitOfTheView);

void WarmRepaintOfTheView(benchmark::State& state) {
  Target target;
  auto control = WarmControl();
  RECT bounds{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    if (control->MapDraw(0, static_cast<LONG>(target.dc.get()), &bounds) != S_OK) std::abort();
  }
}
BENCHMARK(WarmRepaintOfTheView);

// The view moves 8 pixels east and back in turn, never far enough to ask
// for units again: each step is a full repaint at the new centre.
void DragStepOfEightPixels(benchmark::State& state) {
  Target target;
  auto control = WarmControl();
  RECT bounds{0, 0, kWidth, kHeight};
  LONG longitude = kX * 900 + 450;
  control->MapDraw(0, static_cast<LONG>(target.dc.get()), &bounds);
  LONG step = kEightPixels;
  for (auto _ : state) {
    longitude += step;
    step = -step;
    control->put_Longitude(longitude);
    if (control->MapDraw(0, static_cast<LONG>(target.dc.get()), &bounds) != S_OK) std::abort();
  }
}
BENCHMARK(DragStepOfEightPixels);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "PlainBlitOfTheView"); }
