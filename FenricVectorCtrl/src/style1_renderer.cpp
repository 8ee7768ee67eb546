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

namespace {

constexpr uint8_t kHatchedClass = 98;
constexpr int kOutlineWidth = 2;
constexpr int kSymbolCell = 48;
constexpr int kSheetColumns = 16;
constexpr int kMarkCount = 176;  // cells 0-175; the codes above would show shields or lie below the sheet
constexpr int kShieldCell = 176;
constexpr int kShieldDigitEntry = 7;
constexpr int kLeaderWidth = 3;

LOGFONT ShieldFont() {
  LOGFONT font{};
  font.lfHeight = -42;
  font.lfWidth = -15;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string_view face = u"ＭＳ ゴシック";
  face.copy(font.lfFaceName, face.size());
  return font;
}

// Polygons of these classes get no outline.
bool Outlined(uint8_t objectClass) { return objectClass != 85 && objectClass >= 16; }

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

Style1UnitRenderer::Style1UnitRenderer(SymbolSheets sheets, HDC canvasDc)
    : canvasDc_(canvasDc ? canvasDc : CreateCompatibleDC(0)), sheets_(sheets) {
  canvas_ = CreateCanvasBitmap();
  canvasReplaced_ = SelectObject(canvasDc_, canvas_);
  canvasPixels_ = IndexedPixelsOf(canvas_);
  symbolsDc_ = CreateCompatibleDC(0);
  symbolsReplaced_ = SelectObject(symbolsDc_, sheets_.symbols);
  symbolPixels_ = IndexedPixelsOf(sheets_.symbols);
  maskDc_ = CreateCompatibleDC(0);
  maskReplaced_ = SelectObject(maskDc_, sheets_.mask);
  nullPen_ = CreatePen(PS_NULL, 0, 0);
}

Style1UnitRenderer::~Style1UnitRenderer() {
  End();
  DeleteObject(nullPen_);
  if (shieldFont_) DeleteObject(shieldFont_);
  SelectObject(canvasDc_, canvasReplaced_);
  DeleteObject(canvas_);
  DeleteDC(canvasDc_);
  SelectObject(symbolsDc_, symbolsReplaced_);
  DeleteObject(sheets_.symbols);
  DeleteDC(symbolsDc_);
  SelectObject(maskDc_, maskReplaced_);
  DeleteObject(sheets_.mask);
  DeleteDC(maskDc_);
}

HRESULT Style1UnitRenderer::SetColorTable(const COLORREF* palette, int count) {
  if (!palette || count < 256) return E_INVALIDARG;
  RGBQUAD colors[256];
  for (size_t i = 0; i < 256; ++i) {
    colors[i] = RGBQUAD{static_cast<BYTE>(palette[i] >> 16), static_cast<BYTE>(palette[i] >> 8),
                        static_cast<BYTE>(palette[i]), 0};
  }
  SetDIBColorTable(symbolsDc_, 0, 256, colors);
  SetDIBColorTable(maskDc_, 0, 256, colors);  // a 1-bit mask takes the first two
  SetDIBColorTable(canvasDc_, 0, 256, colors);
  palette_ = palette;
  reduction_.Build(palette);
  return S_OK;
}

HRESULT Style1UnitRenderer::Begin(HDC target, LONG realScale, bool city) {
  pen_.Forget();
  brush_.Forget();
  fonts_.Forget();
  target_ = target;
  scaleIndex_ = ScaleIndexOf(realScale);
  city_ = city;
  casingColor_ = palette_ ? palette_[CasingColorEntry(scaleIndex_)] : 0;
  outlinePen_ = CreatePen(PS_SOLID, kOutlineWidth, casingColor_);
  SetBkMode(canvasDc_, OPAQUE);
  return S_OK;
}

HRESULT Style1UnitRenderer::End() {
  pen_.Drop(canvasDc_);
  brush_.Drop(canvasDc_);
  fonts_.Drop(canvasDc_);
  if (outlinePen_) {
    DeleteObject(outlinePen_);
    outlinePen_ = 0;
  }
  if (!target_) return S_OK;
  DIBSECTION picture{};
  if (canvasPixels_.bits &&
      GetObject(GetCurrentObject(target_, OBJ_BITMAP), sizeof picture, &picture) == static_cast<int>(sizeof picture) &&
      picture.dsBm.bmBitsPixel == 24 && picture.dsBm.bmBits && picture.dsBm.bmWidth >= kPictureWidth &&
      picture.dsBm.bmHeight >= kPictureHeight) {
    // Bottom-up rows: the picture's top-left 320 x 240 lie in its highest rows.
    auto* out = static_cast<uint8_t*>(picture.dsBm.bmBits) +
                static_cast<size_t>(picture.dsBm.bmWidthBytes) * (picture.dsBm.bmHeight - kPictureHeight);
    reduction_.Reduce(canvasPixels_.bits, canvasPixels_.stride, out, static_cast<size_t>(picture.dsBm.bmWidthBytes),
                      kPictureWidth, kPictureHeight);
  }
  target_ = 0;
  return S_OK;
}

int Style1UnitRenderer::canvasWidthPx() const { return kCanvasWidth * decoder_.coords().magnification(); }
int Style1UnitRenderer::canvasHeightPx() const { return kCanvasHeight * decoder_.coords().magnification(); }

void Style1UnitRenderer::FillBackground() {
  if (!palette_) return;
  const HBRUSH brush = CreateSolidBrush(palette_[BackgroundEntry(city_)]);
  const RECT all{0, 0, canvasWidthPx(), canvasHeightPx()};
  FillRect(canvasDc_, &all, brush);
  DeleteObject(brush);
}

HRESULT Style1UnitRenderer::DrawShapes(const UnitDisplayList& list, int dx, int dy) {
  SetViewportOrgEx(canvasDc_, dx, dy, nullptr);
  dx_ = dx;
  dy_ = dy;
  FillBackground();
  if (!palette_ || !list.shapes) return S_OK;
  const size_t blockSize = static_cast<size_t>(list.shapesSize > 0 ? list.shapesSize : 0);
  // A group whose last shape is a cased line is drawn a second time, the
  // casings first and the roads' own colours on top. Whether the last shape
  // was cased carries over empty groups.
  bool lastCased = false;
  size_t groupBegin = 0;
  size_t offset = 0;
  for (;;) {
    const auto record = ValidShapeAt(list.shapes, blockSize, offset);
    if (!record || record->kind == kShapeGroupEnd || record->kind == kShapeEnd) {
      DrawGroup(list.shapes, groupBegin, offset, Pass::kCasing);
      if (lastCased) DrawGroup(list.shapes, groupBegin, offset, Pass::kInner);
      if (!record || record->kind != kShapeGroupEnd) break;
      offset += sizeof(BlockMarkRecord);
      groupBegin = offset;
      continue;
    }
    if (record->kind == kShapePolygon || record->kind == kShapePolyline) lastCased = record->cased != 0;
    offset += static_cast<size_t>(record->size);
  }
  return S_OK;
}

void Style1UnitRenderer::DrawGroup(const uint8_t* block, size_t begin, size_t end, Pass pass) {
  for (size_t offset = begin; offset < end;) {
    const auto record = ReadRecord<ShapeRecord>(block, offset);
    if (record.kind == kShapePolygon || record.kind == kShapePolyline) {
      points_.resize(record.pointCount);
      std::memcpy(points_.data(), block + offset + kShapeHeaderSize, points_.size() * sizeof(POINT));
      if (record.kind == kShapePolygon) {
        DrawPolygon(record, block + offset + record.flagsOffset);
      } else {
        DrawPolyline(record, pass);
      }
    }
    offset += static_cast<size_t>(record.size);
  }
}

void Style1UnitRenderer::DrawPolygon(const ShapeRecord& record, const uint8_t* flags) {
  if (record.first) {
    brush_.Drop(canvasDc_);
    if (record.objectClass == kHatchedClass) {
      SetBkMode(canvasDc_, TRANSPARENT);
      brush_.Select(canvasDc_, CreateHatchBrush(HS_CROSS, record.fillColor));
    } else {
      brush_.Select(canvasDc_, CreateSolidBrush(record.fillColor));
    }
    outlined_ = Outlined(record.objectClass);
  }
  const HGDIOBJ replaced = SelectObject(canvasDc_, nullPen_);
  Polygon(canvasDc_, points_.data(), static_cast<int>(points_.size()));
  if (outlined_) {
    SelectObject(canvasDc_, outlinePen_);
    const POINT* points = points_.data();
    ForEachFlaggedRun(flags, points_.size(), [&](size_t begin, size_t end) {
      ForEachCanvasRun(points + begin, end - begin + 1, canvasWidthPx(), canvasHeightPx(), [&](size_t from, size_t to) {
        Polyline(canvasDc_, points + begin + from, static_cast<int>(to - from + 1));
      });
    });
  }
  SelectObject(canvasDc_, replaced);
}

void Style1UnitRenderer::DrawPolyline(const ShapeRecord& record, Pass pass) {
  // Roads have rows in the road table by code and columns by scale; one
  // without a row or a column is not drawn, and makes no pen.
  if (record.cased && !RoadDrawnAt(record.code, scaleIndex_)) return;
  if (record.first) {
    pen_.Drop(canvasDc_);
    int width = PlainLineWidth(record.objectClass);
    COLORREF color = record.lineColor;
    if (record.cased) {
      const CasedLineWidths widths = *CasedLineWidthsAt(scaleIndex_, record.penWidth);
      width = pass == Pass::kCasing ? widths.casing : widths.inner;
      if (pass == Pass::kCasing) color = casingColor_;
    }
    dashed_ = record.patterned == 1;
    penPixels_ = CanvasPenWidth(width);
    pen_.Select(canvasDc_, CreatePen(PS_SOLID, penPixels_, color));
  }
  if (!record.cased && dashed_) {
    DrawDashes();
  } else {
    Polyline(canvasDc_, points_.data(), static_cast<int>(points_.size()));
  }
}

void Style1UnitRenderer::DrawDashes() {
  // The canvas in logical coordinates, grown by the pen's reach.
  const int reach = penPixels_ + 1;
  const RECT area{-dx_ - reach, -dy_ - reach, kCanvasWidth - dx_ + reach, kCanvasHeight - dy_ + reach};
  WalkDashes(points_.data(), points_.size(), area, [this](POINT from, POINT to) {
    MoveToEx(canvasDc_, from.x, from.y, nullptr);
    LineTo(canvasDc_, to.x, to.y);
  });
}

HRESULT Style1UnitRenderer::DrawLabels(const UnitDisplayList& list, int dx, int dy) {
  dx_ = dx;
  dy_ = dy;
  DrawLabelBlock(
      canvasDc_, list, dx, dy, fonts_, kLeaderWidth, [this](COLORREF color) { SetTextColor(canvasDc_, color); },
      [this](const LabelMarkRecord& record) { DrawMark(record); },
      [this](const LabelShieldRecord& record) { DrawShield(record); });
  return S_OK;
}

void Style1UnitRenderer::DrawMark(const LabelMarkRecord& record) {
  if (record.markCode >= kMarkCount) return;
  // On the 3 x 3 grid, so that the symbol becomes exactly 16 x 16 output pixels.
  const int x = dx_ + ((record.x - kSymbolCell / 2) / 3) * 3;
  const int y = dy_ + ((record.y - kSymbolCell / 2) / 3) * 3;
  BlitSymbol(canvasPixels_, symbolPixels_, x, y, kSymbolCell, kSymbolCell,
             (record.markCode % kSheetColumns) * kSymbolCell, (record.markCode / kSheetColumns) * kSymbolCell);
}

void Style1UnitRenderer::DrawShield(const LabelShieldRecord& record) {
  const int cell = kShieldCell + (record.shieldKind != 0 ? 4 : 0) + (record.number >= 100 ? 2 : 0);
  BlitSymbol(canvasPixels_, symbolPixels_, dx_ + record.x - kSymbolCell, dy_ + record.y - kSymbolCell, 2 * kSymbolCell,
             2 * kSymbolCell, (cell % kSheetColumns) * kSymbolCell, (cell / kSheetColumns) * kSymbolCell);
  // Numbers beyond three digits keep the three-digit box.
  const std::string digits = std::to_string(record.number);
  const int half = 48 * static_cast<int>(std::min<size_t>(digits.size(), 3));
  RECT box{record.x - half, record.y - 30, record.x + half + 1, record.y + 29};
  if (!shieldFont_) {
    const LOGFONT font = ShieldFont();
    shieldFont_ = CreateFontIndirect(&font);
  }
  const HGDIOBJ replaced = SelectObject(canvasDc_, shieldFont_);
  const COLORREF color = SetTextColor(canvasDc_, palette_ ? palette_[kShieldDigitEntry] : 0);
  DrawTextA(canvasDc_, digits.data(), static_cast<int>(digits.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SetTextColor(canvasDc_, color);
  SelectObject(canvasDc_, replaced);
}
