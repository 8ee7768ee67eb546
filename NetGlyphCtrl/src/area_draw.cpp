/*
 * Draws the overlay for a map area into a rectangle of a device context, using a linear mapping of
 * its own in place of the map's. DrawAreaInto measures the same area through both mappers, takes
 * the ratio of the sizes as the scale for icons, offsets and font, and hands all of it to
 * PaintOverlay in one pass structure. Arguments are checked before the device context is touched,
 * and its state is saved and restored around the painting.
 */
#include "area_draw.h"

#include "overlay_painter.h"

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <map_scales/map_scales.h>

#include <algorithm>
#include <cmath>

namespace net_glyph {
namespace {

// The label font at the device's scale: its LOGFONT with the height and
// width multiplied by the factors.
HFONT ScaledFont(HFONT font, double fx, double fy) {
  if (!font) return 0;
  LOGFONTW log{};
  if (!GetObject(font, sizeof log, &log)) return 0;
  // A width of 0, which lets the system choose the width from the height, stays 0 whatever the
  // factor.
  log.lfHeight = Saturate32(log.lfHeight * fy);
  log.lfWidth = Saturate32(log.lfWidth * fx);
  return CreateFontIndirectW(&log);
}

}  // namespace

std::optional<OwnAreaMapper> OwnAreaMapper::Make(const PositionBox& area, int32_t real_scale, int64_t width,
                                                 int64_t height) {
  const int64_t f = map_scales::UnitFactor(real_scale);
  if (f <= 0 || width <= 0 || height <= 0 || area.east <= area.west || area.north <= area.south) return std::nullopt;
  OwnAreaMapper m;
  m.area_ = area;
  m.f_ = f;
  // Pixels per F * 900 units of longitude. With F = 100, 640 pixels and an area 45000 units wide,
  // kx is 640 * 90000 / 45000 = 1280, and the east edge maps to 1280 * 45000 / 90000 = 640.
  m.kx_ = static_cast<int64_t>(double(width) * double(f * 900) / double(area.east - area.west));
  m.ky_ = static_cast<int64_t>(double(height) * double(f * 600) / double(area.north - area.south));
  m.height_ = height;
  // ToPosition divides by both factors, so neither may be zero.
  if (m.kx_ < 1 || m.ky_ < 1) return std::nullopt;
  return m;
}

// Products in 128 bits: a tiny area gives factors near 2^54.
POINT OwnAreaMapper::ToPixel(int64_t longitude, int64_t latitude) {
  const __int128 x = static_cast<__int128>(kx_) * (longitude - area_.west) / (f_ * 900);
  // Latitude grows upwards and y downwards, so the distance from the south edge is taken off the
  // height. Truncation can leave the north edge just below 0: 100 pixels over 7 units with F = 1
  // give ky = 8571, and 100 - 8571 * 7 / 600 = 1.
  const __int128 y = height_ - static_cast<__int128>(ky_) * (latitude - area_.south) / (f_ * 600);
  // Clamped before the cast, which would otherwise cut off the high bits and defeat Saturate32.
  return {Saturate32(static_cast<int64_t>(std::clamp<__int128>(x, INT64_MIN, INT64_MAX))),
          Saturate32(static_cast<int64_t>(std::clamp<__int128>(y, INT64_MIN, INT64_MAX)))};
}

Position OwnAreaMapper::ToPosition(int64_t x, int64_t y) {
  return {Saturate32(area_.west + x * f_ * 900 / kx_), Saturate32(area_.south + (height_ - y) * f_ * 600 / ky_)};
}

HRESULT DrawAreaInto(const AreaRequest& request, IWebMapControl* map, int32_t reference_scale, HFONT label_font,
                     ShapeStore& shapes, IconStore& icons) {
  const RECT& rect = request.rect;
  std::optional<OwnAreaMapper> own = OwnAreaMapper::Make(
      request.area, request.real_scale, int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top);
  if (!own) return E_INVALIDARG;

  // How much larger the rectangle is than the map's view of the same area.
  WebMapMapper screen(map, request.real_scale);
  const POINT map_nw = screen.ToPixel(request.area.west, request.area.north);
  const POINT map_se = screen.ToPixel(request.area.east, request.area.south);
  const POINT own_nw = own->ToPixel(request.area.west, request.area.north);
  const POINT own_se = own->ToPixel(request.area.east, request.area.south);
  const double map_width = std::abs(double(map_se.x) - map_nw.x);
  const double map_height = std::abs(double(map_se.y) - map_nw.y);
  // Both sizes are divisors below.
  if (map_width == 0 || map_height == 0) return E_INVALIDARG;

  OverlayPass pass;
  pass.mapper = &*own;
  pass.screen_mapper = &screen;
  pass.view = request.area;
  pass.real_scale = request.real_scale;
  pass.reference_scale = reference_scale;
  // An area 800 pixels wide on the map and 4800 here gives 6.
  pass.fx = std::abs(double(own_se.x) - own_nw.x) / map_width;
  pass.fy = std::abs(double(own_se.y) - own_nw.y) / map_height;
  pass.device = true;
  // Owns the scaled copy, whose handle the pass only borrows, so it has to live until PaintOverlay
  // is done.
  gdi::ScopedObject font(ScaledFont(label_font, pass.fx, pass.fy));
  pass.font = static_cast<HFONT>(font.get());

  const HDC dc = request.dc;
  const int saved = SaveDC(dc);
  if (!saved) return E_INVALIDARG;
  // Clip regions are in device coordinates, hence the rectangle's own corners. The viewport origin
  // then puts (0, 0) at its top-left corner, which is where the mapper's pixels start.
  gdi::ScopedObject clip(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
  SelectClipRgn(dc, static_cast<HRGN>(clip.get()));
  SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
  PaintOverlay(dc, pass, shapes, icons);
  SelectClipRgn(dc, 0);
  RestoreDC(dc, saved);
  return S_OK;
}

}  // namespace net_glyph
