// The style-0 unit renderer, the plain map style: draws a unit and the labels
// of its neighbours straight into the unit's 320 x 240, 24-bit picture with
// pens of one or two pixels, solid fills, and 32 x 32 icons for map symbols.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <gdi/types.h>

#include "note_fonts.h"
#include "selected_object.h"
#include "stretch_masked.h"
#include "unit_decoder.h"
#include "unit_drawer.h"

namespace fenric_vector {

// The icon sheet (512 x 352, 16 x 11 cells of 32 x 32, icons 2-5 the route
// shields) and its 1-bit mask; the renderer cuts its icons from them and
// then releases both.
struct IconSheets {
  HBITMAP icons = 0;
  HBITMAP mask = 0;
};

// Bitmap resources 203 and 204 of `module` as DIB sections; a sheet that
// cannot be loaded is 0.
IconSheets LoadIconSheets(HINSTANCE module);

class Style0UnitRenderer final : public UnitDrawer {
 public:
  static constexpr int kPictureWidth = 320;
  static constexpr int kPictureHeight = 240;
  static constexpr int kIconCount = 176;

  // Note-font slots 0-4 and 8 start with the default note font; the shield
  // font is slot 0's with lfHeight 10, made here once.
  explicit Style0UnitRenderer(IconSheets sheets);
  // A renderer that draws straight into the target DC of Begin (printing):
  // sizes grow with the device unit, and icons are stretched by fills from
  // the sheets, which it keeps.
  Style0UnitRenderer(IconSheets sheets, const DeviceUnit& device);
  ~Style0UnitRenderer() override;
  Style0UnitRenderer(const Style0UnitRenderer&) = delete;
  Style0UnitRenderer& operator=(const Style0UnitRenderer&) = delete;

  HRESULT Begin(HDC target, LONG real_scale, bool city) override;
  HRESULT End() override;
  HRESULT DrawShapes(const UnitDisplayList& list, int dx, int dy) override;
  HRESULT DrawLabels(const UnitDisplayList& list, int dx, int dy) override;
  // Only remembers the palette; E_INVALIDARG unless it holds 256 entries.
  HRESULT SetColorTable(const COLORREF* palette, int count) override;

  // The note font of a label slot (0-15); null leaves the slot empty.
  void SetNoteFont(size_t slot, const LOGFONT* font) { fonts_.SetSlot(slot, font); }

  // The decoder state that feeds this renderer (its coordinate tables are for 320 x 240).
  UnitDecoder& decoder() { return decoder_; }
  HICON icon(int n) const { return icons_[n].get(); }

 private:
  void FillBackground();
  void DrawPolygon(const ShapeRecord& record);
  void DrawPolyline(const ShapeRecord& record);
  void DrawMark(const LabelMarkRecord& record);
  void DrawShield(const LabelShieldRecord& record);
  void DrawShieldDigits(const LabelShieldRecord& record);
  // The width of one unit where it is drawn: 320 in the unit picture.
  int unit_width() const { return decoder_.coords().width(); }
  // Icon n of the sheets stretched into a square of side trunc(32 W / 320)
  // centred on (x, y).
  void StretchIcon(int n, int x, int y);

  UnitDecoder decoder_;
  const COLORREF* palette_ = nullptr;
  NoteFonts fonts_;
  gdi::ScopedObject null_pen_;
  gdi::ScopedObject shield_font_;
  std::array<gdi::ScopedIcon, kIconCount> icons_;
  // On a device: the sheets, read pixel by pixel.
  bool on_device_ = false;
  gdi::ScopedObject icon_sheet_;
  gdi::ScopedObject mask_sheet_;
  SheetPixels icon_pixels_;
  SheetPixels mask_pixels_;
  std::vector<COLORREF> icon_colors_;

  // State of one unit, from Begin to End.
  HDC dc_ = 0;
  int dx_ = 0;
  int dy_ = 0;
  bool city_ = false;
  SelectedObject pen_;
  SelectedObject brush_;
  std::optional<COLORREF> fill_color_;  // of the brush made last; none after Begin
  std::optional<COLORREF> text_color_;  // set last by a label; none after Begin
  std::vector<POINT> points_;           // of the shape being drawn
};

}  // namespace fenric_vector
