/*
 * Turns a DC's state into the Target and Paint values that drawing works with. Colours are
 * converted to pixels of the selected bitmap, so a Paint fits only the surface it was made for.
 * The functions read the DC without locking it; the caller holds its DcLock.
 */
#include "dc_paint.h"

#include <gdi/dc.h>

namespace gdi {
namespace {

// Hatch patterns, 8 rows of 8 pixels, bit 7 leftmost.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Dash runs of the dashed pen styles, in pixels, on first.
constexpr uint8_t kDash[] = {12, 6};
constexpr uint8_t kDot[] = {3, 3};
constexpr uint8_t kDashDot[] = {12, 6, 3, 6};
constexpr uint8_t kDashDotDot[] = {12, 6, 3, 6, 3, 6};

// An empty span stands for an unbroken line, as for PS_SOLID.
std::span<const uint8_t> DashesOf(UINT style) {
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return {};
  }
}

}  // namespace

Target TargetOf(const Dc& dc) { return Target(dc.bitmap->View(), dc.EffectiveClip()); }

Paint BrushPaint(const Dc& dc, const Brush& brush, int rop2) {
  const Surface surface = dc.bitmap->View();
  Paint paint;
  paint.rop2 = rop2;
  switch (brush.log.lbStyle) {
    case BS_SOLID: paint.fg = ColorToPixel(surface, brush.log.lbColor); break;
    case BS_HATCHED:
      paint.fg = ColorToPixel(surface, brush.log.lbColor);
      // lbHatch indexes the table directly, so it must be 0 to 5.
      paint.hatch = kHatches[brush.log.lbHatch];
      paint.bg = ColorToPixel(surface, dc.state.bk_color);
      paint.bg_transparent = dc.state.bk_mode == TRANSPARENT;
      // The pattern is anchored in surface pixels, so the brush origin moves along with the DC's
      // place on the surface.
      paint.origin = POINT{dc.state.brush_org.x + dc.device_origin.x, dc.state.brush_org.y + dc.device_origin.y};
      break;
    // Other styles, such as BS_NULL, paint nothing.
    default: paint.none = true;
  }
  return paint;
}

Paint PenPaint(const Dc& dc) {
  Paint paint;
  paint.rop2 = dc.state.rop2;
  paint.none = dc.state.pen->Null();
  paint.fg = ColorToPixel(dc.bitmap->View(), dc.state.pen->log.lopnColor);
  // Only cosmetic pens get dashes; the rest draw unbroken whatever their style.
  if (dc.state.pen->Cosmetic()) paint.dashes = DashesOf(dc.state.pen->log.lopnStyle);
  paint.bg = ColorToPixel(dc.bitmap->View(), dc.state.bk_color);
  paint.bg_transparent = dc.state.bk_mode == TRANSPARENT;
  return paint;
}

DevicePoint ToDevice(const Dc& dc, const POINT& p) { return DevicePoint{dc.ToDeviceX(p.x), dc.ToDeviceY(p.y)}; }

}  // namespace gdi
