// The style-1 unit renderer, the default map style: draws a unit three times
// larger into an 8-bit canvas whose colour table is the map palette, then
// reduces every 3 x 3 block of the canvas to one pixel of the unit's 320 x 240,
// 24-bit picture, which smooths lines and text without a true-colour canvas.
// Symbols are copied from a sheet of palette indexes, so every colour on the
// map follows the palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <gdi/types.h>

#include "note_fonts.h"
#include "reduce_canvas.h"
#include "selected_object.h"
#include "stretch_masked.h"
#include "symbol_blit.h"
#include "unit_decoder.h"
#include "unit_drawer.h"

namespace fenric_vector {

// The symbol sheet (768 x 624, 8 bits: 16 x 13 cells of 48 x 48, cells 0-175
// the marks, 96 x 96 route shields at cells 176, 178, 180, 182) and its 1-bit
// mask, both DIB sections; the renderer owns them.
struct SymbolSheets {
  HBITMAP symbols = 0;
  HBITMAP mask = 0;
};

// Bitmap resources 201 and 202 of `module` as DIB sections; a sheet that
// cannot be loaded is 0, and the renderer then draws no symbols.
SymbolSheets LoadSymbolSheets(HINSTANCE module);

class Style1UnitRenderer final : public UnitDrawer {
 public:
  static constexpr int kCanvasWidth = 960;
  static constexpr int kCanvasHeight = 720;
  static constexpr int kPictureWidth = 320;
  static constexpr int kPictureHeight = 240;

  // `canvas_dc` is the memory DC the canvas is drawn in (tests pass a
  // recording DC); the renderer owns it.
  explicit Style1UnitRenderer(SymbolSheets sheets, HDC canvas_dc = 0);
  // A renderer that draws straight into the target DC of Begin (printing):
  // no canvas and no reduction, sizes that grow with the device unit,
  // symbols stretched by fills, on a transparent background.
  Style1UnitRenderer(SymbolSheets sheets, const DeviceUnit& device);
  ~Style1UnitRenderer() override;
  Style1UnitRenderer(const Style1UnitRenderer&) = delete;
  Style1UnitRenderer& operator=(const Style1UnitRenderer&) = delete;

  HRESULT Begin(HDC target, LONG real_scale, bool city) override;
  HRESULT End() override;
  HRESULT DrawShapes(const UnitDisplayList& list, int dx, int dy) override;
  HRESULT DrawLabels(const UnitDisplayList& list, int dx, int dy) override;
  // E_INVALIDARG unless `palette` holds at least 256 entries.
  HRESULT SetColorTable(const COLORREF* palette, int count) override;

  // The note font of a label slot (0-15); null leaves the slot empty. Labels
  // of an empty slot use slot 0's font.
  void SetNoteFont(size_t slot, const LOGFONT* font) { fonts_.SetSlot(slot, font); }

  // The decoder state that feeds this renderer (its coordinate tables are for 960 x 720).
  UnitDecoder& decoder() { return decoder_; }
  HDC canvas_dc() const { return canvas_dc_.get(); }

 private:
  enum class Pass { kCasing, kInner };

  Style1UnitRenderer(SymbolSheets sheets, HDC canvas_dc, std::optional<DeviceUnit> device);

  void FillBackground();
  // Draws the records of one group, offsets [begin, end) of the shape block.
  void DrawGroup(const uint8_t* block, size_t begin, size_t end, Pass pass);
  void DrawPolygon(const ShapeRecord& record, const uint8_t* flags);
  void DrawPolyline(const ShapeRecord& record, Pass pass);
  void DrawDashes();
  void DrawMark(const LabelMarkRecord& record);
  void DrawShield(const LabelShieldRecord& record);
  int canvas_width_px() const;
  int canvas_height_px() const;
  // The width of one unit where it is drawn: 960 on the canvas.
  int unit_width() const { return decoder_.coords().width(); }
  // A symbol cell of the sheet (side `size` at sx, sy) stretched into a
  // square of side `side` at (x, y), logical coordinates.
  void StretchSymbol(int x, int y, int side, int sx, int sy, int size);

  bool on_device_;
  UnitDecoder decoder_;
  ReductionTables reduction_;
  const COLORREF* palette_ = nullptr;

  // Each bitmap, then its DC, then the selection of one into the other: they
  // go in reverse, so every DC gets its own bitmap back before it is
  // deleted, and only then is the bitmap, which could not go while selected.
  gdi::ScopedObject canvas_;
  gdi::ScopedDC canvas_dc_;
  gdi::ScopedSelection canvas_selected_;
  IndexedPixels canvas_pixels_;
  gdi::ScopedObject symbols_;
  gdi::ScopedDC symbols_dc_;
  gdi::ScopedSelection symbols_selected_;
  IndexedPixels symbol_pixels_;
  gdi::ScopedObject mask_;
  gdi::ScopedDC mask_dc_;
  gdi::ScopedSelection mask_selected_;
  gdi::ScopedObject null_pen_;
  gdi::ScopedObject shield_font_;  // made on first use, kept
  SheetPixels symbol_sheet_;       // both sheets read pixel by pixel on a device
  SheetPixels mask_sheet_;
  NoteFonts fonts_;

  // State of one unit, from Begin to End.
  HDC target_ = 0;
  HDC dc_ = 0;  // what is drawn on: the canvas, or the target on a device
  int dx_ = 0;
  int dy_ = 0;
  int scale_index_ = -1;
  bool city_ = false;
  COLORREF casing_color_ = 0;
  gdi::ScopedObject outline_pen_;
  SelectedObject pen_;
  int pen_pixels_ = 0;
  SelectedObject brush_;
  bool dashed_ = false;
  bool outlined_ = false;
  std::vector<POINT> points_;  // the points of the record being drawn
};

}  // namespace fenric_vector
