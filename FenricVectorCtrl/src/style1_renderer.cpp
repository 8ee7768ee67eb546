/*
 * Turns a unit's display list into GDI calls, on a private canvas or straight on a device. Begin
 * picks the DC and makes the outline pen from palette and scale; DrawShapes walks the shape block
 * group by group; DrawLabels adds names, marks and shields; End takes the drawing objects out of
 * the DC and, for the canvas, reduces the result into the bitmap selected in the target.
 * SetColorTable belongs before Begin, because the casing colour is read there and shapes are
 * skipped without a palette. The current pen, brush, dash and outline choices live in members, so
 * a record can depend on those before it.
 */
#include "style1_renderer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <gdi/gdi.h>

#include "dash_walker.h"
#include "display_list_walk.h"
#include "label_block.h"
#include "shape_outline.h"
#include "style1_tables.h"

namespace fenric_vector {

namespace {

constexpr uint8_t kHatchedClass = 98;
// In canvas pixels, so an outline comes out about two thirds of an output pixel wide.
constexpr int kOutlineWidth = 2;
constexpr int kSymbolCell = 48;
constexpr int kSheetColumns = 16;
constexpr int kMarkCount = 176;  // cells 0-175; the codes above would show shields or lie below the sheet
// First shield cell, at column 0 of row 11. A shield covers 2 x 2 cells, which is why DrawShield
// moves in steps of two cells.
constexpr int kShieldCell = 176;
constexpr int kShieldDigitEntry = 7;

// The digits of route shields, -42 x -15 on the canvas.
LOGFONT ShieldFont(int unit_width) {
  // Zeroing the whole structure also terminates the face name, since copy() below writes no final
  // null.
  LOGFONT font{};
  font.lfHeight = -14 * unit_width / 320;
  font.lfWidth = -5 * unit_width / 320;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string_view face = u"ＭＳ ゴシック";
  face.copy(font.lfFaceName, face.size());
  return font;
}

// Polygons of these classes get no outline.
bool Outlined(uint8_t object_class) { return object_class != 85 && object_class >= 16; }

// The local structure is needed because BITMAPINFO itself has room for one colour only. The table
// stays black until SetColorTable fills it, and the positive height makes the rows bottom-up, the
// order End relies on when it reduces. The pixel pointer is dropped here; the constructor gets it
// again from the bitmap.
HBITMAP CreateCanvasBitmap() {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = Style1UnitRenderer::kCanvasWidth;
  info.header.biHeight = Style1UnitRenderer::kCanvasHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 256;
  void* bits = nullptr;
  return CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

SymbolSheets LoadSymbolSheets(HINSTANCE module) {
  constexpr WORD kSymbolSheetId = 201;
  constexpr WORD kSymbolMaskId = 202;
  return SymbolSheets{LoadImage(module, MAKEINTRESOURCE(kSymbolSheetId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
                      LoadImage(module, MAKEINTRESOURCE(kSymbolMaskId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)};
}

Style1UnitRenderer::Style1UnitRenderer(SymbolSheets sheets, HDC canvas_dc)
    : Style1UnitRenderer(sheets, canvas_dc, std::nullopt) {}

Style1UnitRenderer::Style1UnitRenderer(SymbolSheets sheets, const DeviceUnit& device)
    : Style1UnitRenderer(sheets, 0, device) {}

// Members are initialised in the order the class declares them, so each bitmap exists before the
// DC, selection and pixel view built on it. On a device the canvas and its DC are 0, while the
// sheets are also opened for reading pixel by pixel.
Style1UnitRenderer::Style1UnitRenderer(SymbolSheets sheets, HDC canvas_dc, std::optional<DeviceUnit> device)
    : on_device_(device.has_value()),
      decoder_(device ? DeviceCanvas(device->width, device->height) : CanvasOfStyle(1)),
      canvas_(device ? 0 : CreateCanvasBitmap()),
      canvas_dc_(device      ? 0
                 : canvas_dc ? canvas_dc
                             : CreateCompatibleDC(0)),
      canvas_selected_(canvas_dc_.get(), canvas_.get()),
      canvas_pixels_(IndexedPixelsOf(canvas_.get())),
      symbols_(sheets.symbols),
      symbols_dc_(CreateCompatibleDC(0)),
      symbols_selected_(symbols_dc_.get(), symbols_.get()),
      symbol_pixels_(IndexedPixelsOf(symbols_.get())),
      mask_(sheets.mask),
      mask_dc_(CreateCompatibleDC(0)),
      mask_selected_(mask_dc_.get(), mask_.get()),
      null_pen_(CreatePen(PS_NULL, 0, 0)),
      symbol_sheet_(device ? SheetPixels(symbols_.get()) : SheetPixels()),
      mask_sheet_(device ? SheetPixels(mask_.get()) : SheetPixels()) {
  if (device) decoder_.coords().SelectMagnification(device->double_size ? 2 : 1);
}

// Destroying a renderer between Begin and End still ends the unit, picture included, so the target
// DC has to be alive at that point.
Style1UnitRenderer::~Style1UnitRenderer() { End(); }

// Keeps the caller's pointer, not a copy, so the array must outlive its use here. Canvas and
// symbol sheet get the same table, so an index copied from one means the same colour in the other.
HRESULT Style1UnitRenderer::SetColorTable(const COLORREF* palette, int count) {
  if (!palette || count < 256) return E_INVALIDARG;
  RGBQUAD colors[256];
  for (size_t i = 0; i < 256; ++i) {
    // COLORREF holds red in its low byte while RGBQUAD starts with blue: 0x000080FF becomes blue
    // 0, green 0x80, red 0xFF.
    colors[i] = RGBQUAD{static_cast<BYTE>(palette[i] >> 16), static_cast<BYTE>(palette[i] >> 8),
                        static_cast<BYTE>(palette[i]), 0};
  }
  SetDIBColorTable(symbols_dc_.get(), 0, 256, colors);
  palette_ = palette;
  if (on_device_) return S_OK;                       // no canvas, nothing to reduce
  SetDIBColorTable(mask_dc_.get(), 0, 256, colors);  // a 1-bit mask takes the first two
  SetDIBColorTable(canvas_dc(), 0, 256, colors);
  reduction_.Build(palette);
  return S_OK;
}

HRESULT Style1UnitRenderer::Begin(HDC target, LONG real_scale, bool city) {
  // A unit that was begun but not ended left its objects where it drew:
  // put them away rather than forget them.
  if (dc_) {
    pen_.Drop(dc_);
    brush_.Drop(dc_);
    fonts_.Drop(dc_);
  }
  fonts_.Restart();
  target_ = target;
  dc_ = on_device_ ? target : canvas_dc();
  scale_index_ = ScaleIndexOf(real_scale);
  city_ = city;
  // On a device the casings and outlines are black and thin.
  const int casing_entry = on_device_ ? 0 : CasingColorEntry(scale_index_);
  casing_color_ = palette_ ? palette_[casing_entry] : 0;
  // DrawPolygon selects this pen only within a scope, so it is never in a DC when it is replaced
  // here or reset in End.
  outline_pen_.reset(CreatePen(PS_SOLID, on_device_ ? 1 : kOutlineWidth, casing_color_));
  SetBkMode(dc_, on_device_ ? TRANSPARENT : OPAQUE);
  return S_OK;
}

// A second call finds both DCs 0 and does nothing, which lets the destructor call it
// unconditionally.
HRESULT Style1UnitRenderer::End() {
  if (dc_) {
    pen_.Drop(dc_);
    brush_.Drop(dc_);
    fonts_.Drop(dc_);
  }
  dc_ = 0;
  outline_pen_.reset();
  if (!target_ || on_device_) {
    target_ = 0;
    return S_OK;
  }
  // GetObject fills a whole DIBSECTION only for a DIB section; for another kind of bitmap it
  // returns a smaller size. A target that fails a test is left as it was, and the result is still
  // S_OK.
  DIBSECTION picture{};
  if (canvas_pixels_.bits &&
      GetObject(GetCurrentObject(target_, OBJ_BITMAP), sizeof picture, &picture) == static_cast<int>(sizeof picture) &&
      picture.dsBm.bmBitsPixel == 24 && picture.dsBm.bmBits && picture.dsBm.bmWidth >= kPictureWidth &&
      picture.dsBm.bmHeight >= kPictureHeight) {
    // Bottom-up rows: the picture's top-left 320 x 240 lie in its highest rows.
    auto* out = static_cast<uint8_t*>(picture.dsBm.bmBits) +
                static_cast<size_t>(picture.dsBm.bmWidthBytes) * (picture.dsBm.bmHeight - kPictureHeight);
    reduction_.Reduce(canvas_pixels_.bits, canvas_pixels_.stride, out, static_cast<size_t>(picture.dsBm.bmWidthBytes),
                      kPictureWidth, kPictureHeight);
  }
  target_ = 0;
  return S_OK;
}

// Fills and clipping cover the magnified area, whereas pen and font sizes follow unit_width()
// alone: at width 960 and magnification 2 the area is 1920 wide but lines keep their thickness.
int Style1UnitRenderer::canvas_width_px() const { return unit_width() * decoder_.coords().magnification(); }
int Style1UnitRenderer::canvas_height_px() const {
  return decoder_.coords().height() * decoder_.coords().magnification();
}

void Style1UnitRenderer::FillBackground() {
  if (!palette_) return;
  const gdi::ScopedObject brush(CreateSolidBrush(palette_[BackgroundEntry(city_)]));
  const RECT all{0, 0, canvas_width_px(), canvas_height_px()};
  FillRect(dc_, &all, brush.get());
}

HRESULT Style1UnitRenderer::DrawShapes(const UnitDisplayList& list, int dx, int dy) {
  if (!dc_) return S_OK;
  // Comes before FillBackground, whose rectangle starts at logical (0, 0) and must move with the
  // unit.
  SetViewportOrgEx(dc_, dx, dy, nullptr);
  dx_ = dx;
  dy_ = dy;
  FillBackground();
  if (!palette_ || !list.shapes) return S_OK;
  const size_t block_size = static_cast<size_t>(list.shapes_size > 0 ? list.shapes_size : 0);
  // A group whose last shape is a cased line is drawn a second time, the
  // casings first and the roads' own colours on top. Whether the last shape
  // was cased carries over empty groups.
  bool last_cased = false;
  size_t group_begin = 0;
  size_t offset = 0;
  // Finds the groups without drawing, then hands each finished range to DrawGroup. With shapes at
  // offsets 0 and 200 and a group end at 480, range [0, 480) is drawn once or twice and the next
  // group starts just past the mark. An invalid record ends the walk like the end mark, after the
  // valid shapes before it have been drawn.
  for (;;) {
    const auto record = ValidShapeAt(list.shapes, block_size, offset);
    if (!record || record->kind == kShapeGroupEnd || record->kind == kShapeEnd) {
      DrawGroup(list.shapes, group_begin, offset, Pass::kCasing);
      // Repeats the whole group, not just its roads. With all casings already down, no casing cuts
      // across the colour of a crossing road.
      if (last_cased) DrawGroup(list.shapes, group_begin, offset, Pass::kInner);
      if (!record || record->kind != kShapeGroupEnd) break;
      offset += sizeof(BlockMarkRecord);
      group_begin = offset;
      continue;
    }
    if (record->kind == kShapePolygon || record->kind == kShapePolyline) last_cased = record->cased != 0;
    offset += static_cast<size_t>(record->size);
  }
  return S_OK;
}

// Reads without checks of its own: the range must consist of records DrawShapes has already
// validated, whose sizes also carry the loop forward.
void Style1UnitRenderer::DrawGroup(const uint8_t* block, size_t begin, size_t end, Pass pass) {
  for (size_t offset = begin; offset < end;) {
    const auto record = ReadRecord<ShapeRecord>(block, offset);
    if (record.kind == kShapePolygon || record.kind == kShapePolyline) {
      points_.resize(record.point_count);
      std::memcpy(points_.data(), block + offset + kShapeHeaderSize, points_.size() * sizeof(POINT));
      if (record.kind == kShapePolygon) {
        DrawPolygon(record, block + offset + record.flags_offset);
      } else {
        DrawPolyline(record, pass);
      }
    }
    offset += static_cast<size_t>(record.size);
  }
}

void Style1UnitRenderer::DrawPolygon(const ShapeRecord& record, const uint8_t* flags) {
  // Only the first record of a run makes the brush and decides on outlines; the following ones
  // reuse both.
  if (record.first) {
    brush_.Drop(dc_);
    if (record.object_class == kHatchedClass) {
      // Leaves what lies beneath visible between the hatch lines, which an opaque background would
      // paint over.
      SetBkMode(dc_, TRANSPARENT);
      brush_.Select(dc_, CreateHatchBrush(HS_CROSS, record.fill_color));
    } else {
      brush_.Select(dc_, CreateSolidBrush(record.fill_color));
    }
    outlined_ = Outlined(record.object_class);
  }
  // The fill gets no border of its own, because only flagged edges may be outlined. Both scoped
  // selections unwind in reverse, leaving any line pen of an earlier polyline selected.
  const gdi::ScopedSelection null_pen(dc_, null_pen_.get());
  Polygon(dc_, points_.data(), static_cast<int>(points_.size()));
  if (outlined_) {
    const gdi::ScopedSelection outline_pen(dc_, outline_pen_.get());
    const POINT* points = points_.data();
    ForEachFlaggedRun(flags, points_.size(), [&](size_t begin, size_t end) {
      // Both index pairs include their last point, and the inner pair counts from `begin`. For a
      // flagged run 3 to 7, five points are passed on; an inner run 1 to 3 then draws points 4 to
      // 6.
      ForEachCanvasRun(
          points + begin, end - begin + 1, canvas_width_px(), canvas_height_px(),
          [&](size_t from, size_t to) { Polyline(dc_, points + begin + from, static_cast<int>(to - from + 1)); });
    });
  }
}

void Style1UnitRenderer::DrawPolyline(const ShapeRecord& record, Pass pass) {
  // Roads have rows in the road table by code and columns by scale; one
  // without a row or a column is not drawn, and makes no pen.
  if (record.cased && !RoadDrawnAt(record.code, scale_index_)) return;
  if (record.first) {
    pen_.Drop(dc_);
    int width = PlainLineWidth(record.object_class);
    COLORREF color = record.line_color;
    // An uncased line takes its own colour and class width in either pass; a cased one is first a
    // line in the casing colour, then its inner width in its own colour.
    if (record.cased) {
      const CasedLineWidths widths = *CasedLineWidthsAt(scale_index_, record.pen_width);
      width = pass == Pass::kCasing ? widths.casing : widths.inner;
      if (pass == Pass::kCasing) color = casing_color_;
    }
    dashed_ = record.patterned == 1;
    // Kept in a member because DrawDashes needs the width to widen its area.
    pen_pixels_ = PenPixels(width, unit_width());
    pen_.Select(dc_, CreatePen(PS_SOLID, pen_pixels_, color));
  }
  if (!record.cased && dashed_) {
    DrawDashes();
  } else {
    Polyline(dc_, points_.data(), static_cast<int>(points_.size()));
  }
}

void Style1UnitRenderer::DrawDashes() {
  // Where dashes can show, in logical coordinates, grown by the pen's reach:
  // the canvas, or on a device the data unit's own pixels (its cells clip).
  const int reach = pen_pixels_ + 1;
  // The viewport origin puts canvas pixel 0 at logical -dx_. With dx_ 480 and a pen of 3, the area
  // runs from -484 to 484 across.
  const RECT shown = on_device_ ? RECT{0, 0, canvas_width_px(), canvas_height_px()}
                                : RECT{-dx_, -dy_, kCanvasWidth - dx_, kCanvasHeight - dy_};
  const RECT area{shown.left - reach, shown.top - reach, shown.right + reach, shown.bottom + reach};
  // Seven steps of pen and seven of gap on the canvas.
  const int steps_per_dash = 2 * unit_width() / 320 + 1;
  WalkDashes(
      points_.data(), points_.size(), area,
      [this](POINT from, POINT to) {
        MoveToEx(dc_, from.x, from.y, nullptr);
        LineTo(dc_, to.x, to.y);
      },
      steps_per_dash);
}

HRESULT Style1UnitRenderer::DrawLabels(const UnitDisplayList& list, int dx, int dy) {
  if (!dc_) return S_OK;
  dx_ = dx;
  dy_ = dy;
  // The size factor is 3 on the canvas. The offsets are also kept in members, as symbols copied
  // straight into canvas memory bypass the viewport origin.
  DrawLabelBlock(
      dc_, list, dx, dy, fonts_, unit_width() / 320, [this](COLORREF color) { SetTextColor(dc_, color); },
      [this](const LabelMarkRecord& record) { DrawMark(record); },
      [this](const LabelShieldRecord& record) { DrawShield(record); });
  return S_OK;
}

// For devices only; the sheet holds palette indexes, so without a palette there is no colour to
// fill with.
void Style1UnitRenderer::StretchSymbol(int x, int y, int side, int sx, int sy, int size) {
  if (!palette_) return;
  StretchMasked(dc_, x, y, side, side, MaskedCell{symbol_sheet_, palette_, 256, mask_sheet_, sx, sy, size});
}

void Style1UnitRenderer::DrawMark(const LabelMarkRecord& record) {
  if (record.mark_code >= kMarkCount) return;
  // Code 37 is column 5 of row 2, at (240, 96) in the sheet.
  const int sx = (record.mark_code % kSheetColumns) * kSymbolCell;
  const int sy = (record.mark_code / kSheetColumns) * kSymbolCell;
  if (on_device_) {
    // A third of the cell's size on the canvas, as the reduction makes it.
    const int side = kSymbolCell * unit_width() / 320 / 3;
    const int g = kSymbolCell / 2 * unit_width() / 320 / 3;
    StretchSymbol(record.x - g, record.y - g, side, sx, sy, kSymbolCell);
    return;
  }
  // On the 3 x 3 grid, so that the symbol becomes exactly 16 x 16 output pixels.
  const int x = dx_ + ((record.x - kSymbolCell / 2) / 3) * 3;
  const int y = dy_ + ((record.y - kSymbolCell / 2) / 3) * 3;
  BlitSymbol(canvas_pixels_, symbol_pixels_, x, y, kSymbolCell, kSymbolCell, sx, sy);
}

void Style1UnitRenderer::DrawShield(const LabelShieldRecord& record) {
  // Kind 0 with number 246 selects cell 178, at (96, 528); another kind with the same number
  // selects 182, at (288, 528).
  const int cell = kShieldCell + (record.shield_kind != 0 ? 4 : 0) + (record.number >= 100 ? 2 : 0);
  const int sx = (cell % kSheetColumns) * kSymbolCell;
  const int sy = (cell / kSheetColumns) * kSymbolCell;
  if (on_device_) {
    const int side = 2 * kSymbolCell * unit_width() / 320 / 3;
    const int a = kSymbolCell * unit_width() / 320 / 3;
    StretchSymbol(record.x - a, record.y - a, side, sx, sy, 2 * kSymbolCell);
  } else {
    BlitSymbol(canvas_pixels_, symbol_pixels_, dx_ + record.x - kSymbolCell, dy_ + record.y - kSymbolCell,
               2 * kSymbolCell, 2 * kSymbolCell, sx, sy);
  }
  // Numbers beyond three digits keep the three-digit box.
  const std::string digits = std::to_string(record.number);
  const int half = 48 * static_cast<int>(std::min<size_t>(digits.size(), 3));
  // Logical coordinates without dx_, since text goes through the DC and its viewport. Two digits
  // give a box from x - 96 to x + 97.
  RECT box{record.x - half, record.y - 30, record.x + half + 1, record.y + 29};
  if (!shield_font_) {
    const LOGFONT font = ShieldFont(unit_width());
    shield_font_.reset(CreateFontIndirect(&font));
  }
  const gdi::ScopedSelection shield_font(dc_, shield_font_.get());
  const COLORREF color = SetTextColor(dc_, palette_ ? palette_[kShieldDigitEntry] : 0);
  DrawTextA(dc_, digits.data(), static_cast<int>(digits.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  // Puts back the colour the label walk had set, so later text does not take on the shield's.
  SetTextColor(dc_, color);
}

}  // namespace fenric_vector
