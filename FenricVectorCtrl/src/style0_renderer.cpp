/*
 * Draws a unit's display list with GDI: background and shapes in one call, then labels, marks and
 * shields in another. One constructor cuts the sheets into icons; the other keeps their pixels and
 * stretches symbols by fills to the device's size. Begin sets the DC that the drawing calls need,
 * and End restores and clears it; without a DC they draw nothing and return S_OK. Pen, brush and
 * colours carry over from record to record, so records must be drawn in list order.
 */
#include "style0_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gdi/gdi.h>
#include <gdi/icon.h>
#include <gdi/scoped.h>
#include <gdi/text.h>

#include "default_note_font.h"
#include "display_list_walk.h"
#include "label_block.h"

namespace fenric_vector {

namespace {

constexpr int kIconSize = 32;
constexpr int kSheetColumns = 16;
constexpr int kFirstShieldIcon = 2;
constexpr LONG kShieldFontHeight = 10;
constexpr COLORREF kShieldDigitColor = RGB(255, 255, 255);
constexpr int kShieldDigitEntry = 7;  // white in the palette
constexpr BYTE kSwissVariablePitch = 0x22;
constexpr size_t kDefaultFontSlots[] = {0, 1, 2, 3, 4, 8};

// Buildings cast a one-pixel shadow to their lower right.
bool CastsShadow(uint8_t code) {
  // Only the low six bits count: code 83 gives 83 & 0x3F = 19 and casts a shadow just as 19 does.
  const int kind = code & 0x3F;
  return (kind >= 19 && kind <= 27) || kind == 39;
}

// Copies the icon-sized cell at (x, y) of `sheet_dc` into `cell`.
void CopyCell(HDC cell_dc, HBITMAP cell, HDC sheet_dc, int x, int y) {
  const gdi::ScopedSelection selected(cell_dc, cell);
  BitBlt(cell_dc, 0, 0, kIconSize, kIconSize, sheet_dc, x, y, SRCCOPY);
}

// Cell n of both sheets as an icon with its hot spot in the middle.
HICON CutIcon(HDC icons_dc, HDC mask_dc, int n) {
  // Cells run row by row: n = 18 is column 2 of row 1, at (64, 32).
  const int x = (n % kSheetColumns) * kIconSize;
  const int y = (n / kSheetColumns) * kIconSize;
  // icons_dc holds the sheet, so the bitmap takes the sheet's colour format; a fresh memory DC
  // would give a monochrome one.
  const gdi::ScopedObject color(CreateCompatibleBitmap(icons_dc, kIconSize, kIconSize));
  const gdi::ScopedObject mask(CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr));
  {
    // The inner scope and CopyCell's scoped selection free both bitmaps from the DC before
    // CreateIconIndirect reads them.
    const gdi::ScopedDC cell_dc(CreateCompatibleDC(0));
    CopyCell(cell_dc.get(), color.get(), icons_dc, x, y);
    CopyCell(cell_dc.get(), mask.get(), mask_dc, x, y);
  }
  const ICONINFO info{TRUE, kIconSize / 2, kIconSize / 2, mask.get(), color.get()};
  return CreateIconIndirect(&info);
}

}  // namespace

IconSheets LoadIconSheets(HINSTANCE module) {
  constexpr WORD kIconSheetId = 203;
  constexpr WORD kIconMaskId = 204;
  // Loading as DIB sections keeps the pixels and colour table readable for SheetPixels and
  // ColorTableOf.
  return IconSheets{LoadImage(module, MAKEINTRESOURCE(kIconSheetId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
                    LoadImage(module, MAKEINTRESOURCE(kIconMaskId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)};
}

Style0UnitRenderer::Style0UnitRenderer(IconSheets sheets)
    : decoder_(CanvasOfStyle(0)), null_pen_(CreatePen(PS_NULL, 0, 0)) {
  const LOGFONT note_font = DefaultNoteFont();
  for (size_t slot : kDefaultFontSlots) fonts_.SetSlot(slot, &note_font);
  // Copies slot 0, so the loop that sets the slots must run first.
  LOGFONT shield = *fonts_.Slot(0);
  shield.lfHeight = kShieldFontHeight;
  shield_font_.reset(CreateFontIndirect(&shield));

  // Declared before the DCs and selections, so destroyed after them: the sheets are deselected
  // before they are deleted. If just one sheet loaded, it is still deleted here, and icons_ stays
  // empty.
  const gdi::ScopedObject icon_sheet(sheets.icons);
  const gdi::ScopedObject mask_sheet(sheets.mask);
  if (!icon_sheet || !mask_sheet) return;
  const gdi::ScopedDC icons_dc(CreateCompatibleDC(0));
  const gdi::ScopedDC mask_dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection icons_selected(icons_dc.get(), icon_sheet.get());
  const gdi::ScopedSelection mask_selected(mask_dc.get(), mask_sheet.get());
  for (int n = 0; n < kIconCount; ++n) icons_[n].reset(CutIcon(icons_dc.get(), mask_dc.get(), n));
}

Style0UnitRenderer::Style0UnitRenderer(IconSheets sheets, const DeviceUnit& device)
    : decoder_(DeviceCanvas(device.width, device.height)),
      null_pen_(CreatePen(PS_NULL, 0, 0)),
      on_device_(true),
      icon_sheet_(sheets.icons),
      mask_sheet_(sheets.mask),
      icon_pixels_(sheets.icons),
      mask_pixels_(sheets.mask),
      icon_colors_(ColorTableOf(sheets.icons)) {
  decoder_.coords().SelectMagnification(device.double_size ? 2 : 1);
  const LOGFONT note_font = DefaultNoteFont();
  for (size_t slot : kDefaultFontSlots) fonts_.SetSlot(slot, &note_font);
  // The shield digits: a proportional Japanese sans of no face in particular.
  LOGFONT shield{};
  // A negative height asks for character height rather than cell height; a device 960 wide gives
  // -13 * 960 / 320 = -39.
  shield.lfHeight = -13 * device.width / 320;
  shield.lfWidth = -4 * device.width / 320;
  shield.lfWeight = 550;
  shield.lfCharSet = SHIFTJIS_CHARSET;
  shield.lfPitchAndFamily = kSwissVariablePitch;
  shield_font_.reset(CreateFontIndirect(&shield));
}

Style0UnitRenderer::~Style0UnitRenderer() { End(); }

HRESULT Style0UnitRenderer::SetColorTable(const COLORREF* palette, int count) {
  if (!palette || count < 256) return E_INVALIDARG;
  // Keeps the pointer, not a copy, so the caller's palette must stay alive and unmoved while units
  // are drawn. A refused call leaves the earlier palette in place.
  palette_ = palette;
  return S_OK;
}

HRESULT Style0UnitRenderer::Begin(HDC target, LONG /*real_scale*/, bool city) {
  // The objects of an earlier unit belong to its own DC: forget them. The
  // fill colour is forgotten too, so the first polygon always makes its
  // brush whatever brush the target DC holds.
  pen_.Forget();
  brush_.Forget();
  fonts_.Forget();
  fill_color_.reset();
  // The new DC has a text colour of its own, so the first label must set its colour even when it
  // equals the last unit's.
  text_color_.reset();
  dc_ = target;
  city_ = city;
  return S_OK;
}

// Must run while the DC is still valid, since dropping selects the replaced objects back into it.
// Clearing dc_ turns a second call, such as the destructor's, into a no-op.
HRESULT Style0UnitRenderer::End() {
  if (!dc_) return S_OK;
  pen_.Drop(dc_);
  brush_.Drop(dc_);
  fonts_.Drop(dc_);
  fill_color_.reset();
  dc_ = 0;
  return S_OK;
}

void Style0UnitRenderer::FillBackground() {
  if (!palette_) return;
  const int m = decoder_.coords().magnification();
  const gdi::ScopedObject brush(CreateSolidBrush(palette_[BackgroundEntry(city_)]));
  const RECT all{0, 0, unit_width() * m, decoder_.coords().height() * m};
  FillRect(dc_, &all, brush.get());
}

HRESULT Style0UnitRenderer::DrawShapes(const UnitDisplayList& list, int dx, int dy) {
  if (!dc_) return S_OK;
  // Moved before the background fill, so that unit coordinates from 0 land at (dx, dy). dx_ and
  // dy_ let DrawPolygon put the origin back after a shadow.
  SetViewportOrgEx(dc_, dx, dy, nullptr);
  dx_ = dx;
  dy_ = dy;
  FillBackground();
  if (!list.shapes) return S_OK;
  // A negative size counts as 0; cast directly it would become a huge block.
  const size_t block_size = static_cast<size_t>(list.shapes_size > 0 ? list.shapes_size : 0);
  // Every record is drawn once, in order; group ends mean nothing here.
  for (size_t offset = 0;;) {
    const auto record = ValidShapeAt(list.shapes, block_size, offset);
    // A record that fails validation ends the walk like the end mark: what was drawn stays, and
    // the result is still S_OK.
    if (!record || record->kind == kShapeEnd) break;
    if (record->kind == kShapeGroupEnd) {
      offset += sizeof(BlockMarkRecord);
      continue;
    }
    if (record->kind == kShapePolygon || record->kind == kShapePolyline) {
      points_.resize(record->point_count);
      // Copied because GDI needs an aligned POINT array, which bytes inside the block need not be.
      std::memcpy(points_.data(), list.shapes + offset + kShapeHeaderSize, points_.size() * sizeof(POINT));
      if (record->kind == kShapePolygon) {
        DrawPolygon(*record);
      } else {
        DrawPolyline(*record);
      }
    }
    offset += static_cast<size_t>(record->size);
  }
  return S_OK;
}

void Style0UnitRenderer::DrawPolygon(const ShapeRecord& record) {
  // fill_color_ is empty after Begin and so differs from any colour. Records that are not first
  // reuse the brush already selected.
  if (record.first && fill_color_ != record.fill_color) {
    brush_.Drop(dc_);
    brush_.Select(dc_, CreateSolidBrush(record.fill_color));
    fill_color_ = record.fill_color;
  }
  const int count = static_cast<int>(points_.size());
  // Keeps GDI from drawing a border; the pen for polylines is selected back on return.
  const gdi::ScopedSelection null_pen(dc_, null_pen_.get());
  if (CastsShadow(record.code)) {
    const gdi::ScopedSelection black(dc_, GetStockObject(BLACK_BRUSH));
    // The shadow goes down first, one pixel right and down; the origin is restored before the
    // polygon is drawn over it.
    SetViewportOrgEx(dc_, dx_ + 1, dy_ + 1, nullptr);
    Polygon(dc_, points_.data(), count);
    SetViewportOrgEx(dc_, dx_, dy_, nullptr);
  }
  Polygon(dc_, points_.data(), count);
}

void Style0UnitRenderer::DrawPolyline(const ShapeRecord& record) {
  if (record.first) {
    pen_.Drop(dc_);
    // Multiplying before dividing keeps the scaled width from losing a fraction early.
    pen_.Select(dc_, CreatePen(PS_SOLID, record.pen_width * unit_width() / kPictureWidth, record.line_color));
  }
  Polyline(dc_, points_.data(), static_cast<int>(points_.size()));
}

HRESULT Style0UnitRenderer::DrawLabels(const UnitDisplayList& list, int dx, int dy) {
  if (!dc_) return S_OK;
  dx_ = dx;
  dy_ = dy;
  DrawLabelBlock(
      dc_, list, dx, dy, fonts_, unit_width() / kPictureWidth,
      [this](COLORREF color) {
        // Skipping equal colours relies on the DC's text colour matching text_color_, which is why
        // the shield methods restore the colour they change.
        if (text_color_ == color) return;
        SetTextColor(dc_, color);
        text_color_ = color;
      },
      [this](const LabelMarkRecord& record) { DrawMark(record); },
      [this](const LabelShieldRecord& record) { DrawShield(record); });
  return S_OK;
}

void Style0UnitRenderer::StretchIcon(int n, int x, int y) {
  const int side = kIconSize * unit_width() / kPictureWidth;
  // Half the scaled side, so the symbol is centred on (x, y): at three times the picture width,
  // side is 96 and g is 48.
  const int g = kIconSize / 2 * unit_width() / kPictureWidth;
  const MaskedCell cell{icon_pixels_,
                        icon_colors_.data(),
                        icon_colors_.size(),
                        mask_pixels_,
                        (n % kSheetColumns) * kIconSize,
                        (n / kSheetColumns) * kIconSize,
                        kIconSize};
  StretchMasked(dc_, x - g, y - g, side, side, cell);
}

void Style0UnitRenderer::DrawMark(const LabelMarkRecord& record) {
  // Codes past the icons name nothing and are skipped.
  if (record.mark_code >= kIconCount) return;
  if (on_device_) return StretchIcon(record.mark_code, record.x, record.y);
  if (icons_[record.mark_code]) {
    DrawIcon(dc_, record.x - kIconSize / 2, record.y - kIconSize / 2, icons_[record.mark_code].get());
  }
}

void Style0UnitRenderer::DrawShield(const LabelShieldRecord& record) {
  // Kind 0 with number 45 takes icon 2 and with 120 icon 3; any other kind takes 4 or 5.
  const int n = kFirstShieldIcon + (record.shield_kind != 0 ? 2 : 0) + (record.number >= 100 ? 1 : 0);
  if (on_device_) {
    StretchIcon(n, record.x, record.y);
    return DrawShieldDigits(record);
  }
  if (icons_[n]) DrawIcon(dc_, record.x - kIconSize / 2, record.y - kIconSize / 2, icons_[n].get());
  // Numbers beyond three digits keep the three-digit box.
  const std::string digits = std::to_string(record.number);
  // Two digits give half = 32 and a box from x - 32 to x + 33; five digits stop at 48.
  const int half = 16 * static_cast<int>(std::min<size_t>(digits.size(), 3));
  RECT box{record.x - half, record.y - 10, record.x + half + 1, record.y + 9};
  const gdi::ScopedSelection shield_font(dc_, shield_font_.get());
  const COLORREF color_before = SetTextColor(dc_, kShieldDigitColor);
  DrawTextA(dc_, digits.data(), static_cast<int>(digits.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SetTextColor(dc_, color_before);
}

// On a device the digits take the palette's white, in boxes that widen by
// one digit's width for each digit.
void Style0UnitRenderer::DrawShieldDigits(const LabelShieldRecord& record) {
  const std::string digits = std::to_string(record.number);
  const int half = 48 * static_cast<int>(std::min<size_t>(digits.size(), 3));
  const int t = unit_width() / kPictureWidth;
  // Shifted by t right and up, one picture pixel at device scale. DT_NOCLIP below lets digits run
  // past the box instead of being cut.
  RECT box{record.x + t - half, record.y - t - 30, record.x + t + half + 1, record.y - t + 29};
  const gdi::ScopedSelection shield_font(dc_, shield_font_.get());
  const COLORREF color_before = SetTextColor(dc_, palette_ ? palette_[kShieldDigitEntry] : kShieldDigitColor);
  DrawTextA(dc_, digits.data(), static_cast<int>(digits.size()), &box,
            DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SetTextColor(dc_, color_before);
}

}  // namespace fenric_vector
