/*
 * Draws the overlay's shapes, icons and labels into a device context. PaintOverlay walks the
 * stores and hands each record to one Painter, which tests it against the view in position units,
 * turns its positions into pixels through the pass's mapper and draws it with pens and brushes
 * made for that record alone. Background mode and colours change along the way and are put back
 * only when the pass ends. Label also writes to its record: on the screen it stores or clears
 * last_box, so painting has to come before a label can be hit. Rectangles are summed in 64 bits
 * and saturated at the end.
 */
#include "overlay_painter.h"

#include "clipping.h"
#include "icon_block_scaler.h"

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <ole/color.h>

#include <algorithm>
#include <string_view>

namespace net_glyph {
namespace {

// DT_NOPREFIX keeps an ampersand in a label as text instead of an underline mark. Measuring and
// drawing share these flags, so a line gets the height it was measured with.
constexpr UINT kLineFormat = DT_NOPREFIX | DT_SINGLELINE;

// A colour that cannot be translated draws black.
COLORREF Rgb(OLE_COLOR color) {
  COLORREF rgb = 0;
  if (FAILED(OleTranslateColor(color, 0, &rgb))) rgb = 0;
  return rgb;
}

// At least one pixel wide. The drawing layer dashes one-pixel lines only, so
// wider dashed lines come out solid.
HPEN MakePen(int style, int width, COLORREF color) { return CreatePen(style, std::max(width, 1), color); }

// The brush of a fill style: 0 solid, 1 none, 2 to 7 the six hatches; the
// hollow and hatched fills leave the background as it is.
struct Fill {
  // Holds only a brush created here. For the stock brush it stays empty, so callers test and
  // select `brush`, which is set in both cases.
  gdi::ScopedObject owned;
  HBRUSH brush = 0;
};
// A style outside 0 to 7, or a brush that cannot be created, leaves `brush` null, and Circle and
// Polygon then draw nothing. The background mode set here is not put back by the caller;
// DcTextState does that at the end of the pass.
Fill MakeFill(HDC dc, int style, COLORREF color) {
  Fill fill;
  if (style == 0) {
    fill.owned.reset(CreateSolidBrush(color));
  } else if (style == 1) {
    SetBkMode(dc, TRANSPARENT);
    fill.brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return fill;
  } else if (style >= 2 && style <= 7) {
    SetBkMode(dc, TRANSPARENT);
    // The hatch constants start at 0: style 2 becomes HS_HORIZONTAL (0) and style 7 HS_DIAGCROSS
    // (5).
    fill.owned.reset(CreateHatchBrush(style - 2, color));
  }
  fill.brush = static_cast<HBRUSH>(fill.owned.get());
  return fill;
}

// Puts back the background mode and colours a pass changes.
class DcTextState {
 public:
  explicit DcTextState(HDC dc)
      : dc_(dc), bk_mode_(GetBkMode(dc)), bk_color_(GetBkColor(dc)), text_color_(GetTextColor(dc)) {}
  ~DcTextState() {
    SetBkMode(dc_, bk_mode_);
    SetBkColor(dc_, bk_color_);
    SetTextColor(dc_, text_color_);
  }

 private:
  HDC dc_;
  int bk_mode_;
  COLORREF bk_color_;
  COLORREF text_color_;
};

// Cuts at each line feed and drops one carriage return before it: "a\r\n\nb" gives "a", "" and
// "b". The result has at least one entry, even for empty text, so Label can read lines.front().
// The views point into `text`, which must outlive them.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(u'\n', start);
    // For the last line `lf` is npos, which substr takes as "up to the end". After a closing line
    // feed `start` equals the text's size, which substr still accepts and answers with an empty
    // line.
    std::u16string_view line = text.substr(start, lf == std::u16string_view::npos ? lf : lf - start);
    if (lf != std::u16string_view::npos && !line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::u16string_view::npos) return lines;
    start = lf + 1;
  }
}

// DT_CALCRECT only computes the rectangle and draws nothing. The result depends on the font
// selected in `dc`, so the label font must be selected first.
SIZE MeasureLine(HDC dc, std::u16string_view line) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, line.data(), static_cast<int>(line.size()), &r, DT_CALCRECT | kLineFormat);
  return {r.right - r.left, r.bottom - r.top};
}

// Keeps a reference to the pass, not a copy, so the OverlayPass must outlive the Painter.
class Painter {
 public:
  Painter(HDC dc, const OverlayPass& pass) : dc_(dc), pass_(pass), mapper_(*pass.mapper) {}

  void Shape(const OverlayShapeRecord& shape) {
    // Widened adds half of the margin on each side, rounded up, because a line reaches half its
    // width beyond its points: a margin of 5 moves each edge by 3. Without it a thick line just
    // outside the view would lose its visible rim.
    const int64_t margin = PositionWidth(mapper_, pass_.real_scale, pass_.reference_scale, shape.width);
    if (!shape.box.Widened(margin).Overlaps(pass_.view)) return;
    switch (shape.kind) {
      case kPolyline: return Polyline(shape);
      case kCircle: return Circle(shape);
      case kPolygon: return Polygon(shape);
    }
  }

  void Icon(const OverlayIconRecord& icon) {
    const RECT rect = IconRect(icon);
    if (!IconBox(icon, rect).Overlaps(pass_.view)) return;
    if (pass_.device) {
      DrawIconBlocks(dc_, static_cast<HICON>(icon.icon), rect);
    } else {
      DrawIconEx(dc_, rect.left, rect.top, static_cast<HICON>(icon.icon), icon.width, icon.height, 0, 0, DI_NORMAL);
    }
  }

  void Label(OverlayLabelRecord& label, const OverlayIconRecord* owner) {
    // Both early exits go through Forget, so a box left by an earlier paint cannot take clicks for
    // a label that is no longer drawn.
    if (!(label.flags & kVisibleFlag)) return Forget(label);
    const int code = LabelPointOf(label.flags);
    POINT anchor = mapper_.ToPixel(label.anchor.longitude, label.anchor.latitude);
    if (owner) {
      // An icon's label starts at the icon's edge.
      const SIZE size = IconSize(*owner);
      // Half the icon's size in this pass's pixels: with an icon 32 high, code 1 moves the anchor
      // 16 down and code 2 moves it 16 up.
      if (code == 1) anchor.y += size.cy / 2;
      if (code == 2) anchor.y -= size.cy / 2;
      if (code == 3) anchor.x += size.cx / 2;
      if (code == 4) anchor.x -= size.cx / 2;
    }
    const std::u16string_view text = label.text;
    const bool multi_line = text.find(u'\n') != std::u16string_view::npos;
    std::vector<std::u16string_view> lines;
    LONG line_height = 0;
    SIZE extent{0, 0};
    if (!multi_line) {
      GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &extent);
    } else {
      lines = SplitLines(text);
      // Empty lines take one line's height, so the lines after them stay in
      // the rectangle.
      line_height = MeasureLine(dc_, lines.front().empty() ? u"AygW" : lines.front()).cy;
      for (std::u16string_view line : lines) {
        const SIZE size = line.empty() ? SIZE{0, line_height} : MeasureLine(dc_, line);
        extent.cx = std::max(extent.cx, size.cx);
        extent.cy += size.cy;
      }
    }
    const RECT rect = LabelRect(anchor, code, extent, ScaleX(label.x_offset), ScaleY(label.y_offset));
    const PositionBox box = BoxOf(rect);
    if (!box.Overlaps(pass_.view)) return Forget(label);

    // Set anew for each label, as the device context still holds the colours and mode of the label
    // or fill before it.
    SetTextColor(dc_, Rgb(label.text_color));
    SetBkColor(dc_, Rgb(label.bk_color));
    SetBkMode(dc_, label.bk_mode == 1 ? OPAQUE : TRANSPARENT);
    if (!multi_line) {
      RECT r = rect;
      DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &r, kLineFormat);
    } else {
      LONG top = rect.top;
      for (std::u16string_view line : lines) {
        RECT r{rect.left, top, rect.right, top + line_height};
        if (!line.empty()) DrawTextW(dc_, line.data(), static_cast<int>(line.size()), &r, kLineFormat);
        top += line_height;
      }
    }
    // Stored only once the text is drawn, and in position units like the view, so a clicked
    // position can be compared with it directly.
    if (!pass_.device) label.last_box = box;
  }

 private:
  // A label the screen pass does not draw takes no clicks.
  void Forget(OverlayLabelRecord& label) {
    if (!pass_.device) label.last_box.reset();
  }

  // AutoWidth gives pixels, for pens; WidthOf gives position units, for widening boxes. Both turn
  // width 0 into the automatic width and pass other widths through.
  int AutoWidth(int width) const { return AutoLineWidth(pass_.real_scale, pass_.reference_scale, width); }
  int64_t WidthOf(int width) { return PositionWidth(mapper_, pass_.real_scale, pass_.reference_scale, width); }
  // The product is cut toward zero, not rounded: 15 at a factor of 2.5 gives 37.
  int ScaleX(int v) const { return Saturate32(v * pass_.fx); }
  int ScaleY(int v) const { return Saturate32(v * pass_.fy); }
  SIZE IconSize(const OverlayIconRecord& icon) const { return {ScaleX(icon.width), ScaleY(icon.height)}; }

  POINT Pixel(const Position& p) { return mapper_.ToPixel(p.longitude, p.latitude); }

  // The positions of a pixel rectangle's corners as a box.
  PositionBox BoxOf(const RECT& rect) {
    // The corners are sorted, so the box is right whichever way the mapper's axes run. Pixel rows
    // usually grow downward while latitude grows upward.
    const Position a = mapper_.ToPosition(rect.left, rect.top);
    const Position b = mapper_.ToPosition(rect.right, rect.bottom);
    return {std::min(a.longitude, b.longitude), std::max(a.latitude, b.latitude), std::max(a.longitude, b.longitude),
            std::min(a.latitude, b.latitude)};
  }

  void Polyline(const OverlayShapeRecord& shape) {
    const int w = AutoWidth(shape.width);
    const COLORREF color = Rgb(shape.line_color);
    gdi::ScopedObject pen(MakePen(shape.pen_style, w, color));
    if (!pen) return;
    // Reaches beyond the view by half the line's width and about one pixel more, so the ends where
    // the line is cut stay out of sight.
    const PositionBox clip = pass_.view.Widened(WidthOf(w) + WidthOf(2));
    gdi::ScopedSelection selected(dc_, pen.get());
    if (shape.points.size() == 1) {
      const Position& p = shape.points.front();
      if (clip.Contains(p.longitude, p.latitude)) Dot(Pixel(p), w, color);
      return;
    }
    std::vector<POINT> pixels;
    // Each run is drawn by its own call. Joining them would draw a line across the gap where the
    // shape left the clip box.
    ClipPolyline(shape.points, clip, [&](const std::vector<Position>& run) {
      pixels.clear();
      for (const Position& p : run) pixels.push_back(Pixel(p));
      ::Polyline(dc_, pixels.data(), static_cast<int>(pixels.size()));
    });
  }

  // A one-point line: a pixel for width 1, else a disc `w` across.
  void Dot(POINT at, int w, COLORREF color) {
    const int b = (w - 1) / 2;
    // Here `b` is 0, and LineTo leaves out its end point, so the line to (x + 1, y + 1) sets just
    // the pixel at (x, y). It uses the pen that Polyline has already selected.
    if (w == 1) {
      MoveToEx(dc_, at.x - b, at.y - b, nullptr);
      LineTo(dc_, at.x - b + 1, at.y - b + 1);
      return;
    }
    gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, color));
    gdi::ScopedObject brush(CreateSolidBrush(color));
    gdi::ScopedSelection pen_selected(dc_, pen.get());
    gdi::ScopedSelection brush_selected(dc_, brush.get());
    // Ellipse leaves out its right and bottom edges: for w = 5, b is 2 and the bounds x - 2 to x +
    // 3 cover the five columns x - 2 to x + 2.
    Ellipse(dc_, at.x - b, at.y - b, at.x - b + w, at.y - b + w);
  }

  // The ellipse inscribed in the rectangle of the first two distinct points.
  void Circle(const OverlayShapeRecord& shape) {
    // The shape must have at least one point, as it is read before any test. Repeats of the first
    // point are skipped, and if no other point follows there is no rectangle and nothing is drawn.
    const Position& a = shape.points.front();
    auto second = std::find_if(shape.points.begin(), shape.points.end(), [&](const Position& p) { return !(p == a); });
    if (second == shape.points.end()) return;
    const Position& b = *second;
    const PositionBox clip = pass_.view.Widened(WidthOf(shape.width) + WidthOf(2));
    const PositionBox box{std::min(a.longitude, b.longitude), std::max(a.latitude, b.latitude),
                          std::max(a.longitude, b.longitude), std::min(a.latitude, b.latitude)};
    // Shape tested the box of every point; this one spans only the two points that define the
    // ellipse and can be smaller.
    if (!box.Overlaps(clip)) return;
    gdi::ScopedObject pen(MakePen(shape.pen_style, AutoWidth(shape.width), Rgb(shape.line_color)));
    Fill fill = MakeFill(dc_, shape.fill_style, Rgb(shape.fill_color));
    // Without this test the shape would be drawn with whatever pen or brush the device context
    // holds.
    if (!pen || !fill.brush) return;
    gdi::ScopedSelection pen_selected(dc_, pen.get());
    gdi::ScopedSelection brush_selected(dc_, fill.brush);
    const POINT pa = Pixel(a);
    const POINT pb = Pixel(b);
    Ellipse(dc_, std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x), std::max(pa.y, pb.y));
  }

  void Polygon(const OverlayShapeRecord& shape) {
    if (shape.width < 0 || shape.points.size() < 2) return;
    const int w = AutoWidth(shape.width);
    gdi::ScopedObject pen(MakePen(shape.pen_style, w, Rgb(shape.line_color)));
    Fill fill = MakeFill(dc_, shape.fill_style, Rgb(shape.fill_color));
    if (!pen || !fill.brush) return;
    const int64_t k = w + PositionWidth(*pass_.screen_mapper, pass_.real_scale, pass_.reference_scale, 2);
    const PositionBox clip_box = pass_.view.Widened(k);
    const POINT nw = mapper_.ToPixel(clip_box.west, clip_box.north);
    const POINT se = mapper_.ToPixel(clip_box.east, clip_box.south);
    const RECT clip{Saturate32(int64_t{std::min(nw.x, se.x)} - k), Saturate32(int64_t{std::min(nw.y, se.y)} - k),
                    Saturate32(int64_t{std::max(nw.x, se.x)} + k), Saturate32(int64_t{std::max(nw.y, se.y)} + k)};
    std::vector<POINT> pixels;
    for (const Position& p : shape.points) {
      const POINT px = Pixel(p);
      // Neighbouring points that fall on the same pixel are kept once. The first point is always
      // added, so front() below has a value.
      if (pixels.empty() || px.x != pixels.back().x || px.y != pixels.back().y) pixels.push_back(px);
    }
    // Repeats the first pixel at the end, so the closing edge is clipped as an edge of its own.
    pixels.push_back(pixels.front());
    pixels = ClipPolygon(std::move(pixels), clip);
    if (pixels.empty()) return;
    gdi::ScopedSelection pen_selected(dc_, pen.get());
    gdi::ScopedSelection brush_selected(dc_, fill.brush);
    ::Polygon(dc_, pixels.data(), static_cast<int>(pixels.size()));
  }

  // The icon's rectangle: centred on its position, moved by its offset.
  RECT IconRect(const OverlayIconRecord& icon) {
    // With the position at x = 100, an offset of 5 and a width of 32, left is 100 + 5 - 16 = 89
    // and right is 121. The sums are in 64 bits because a far-off position may already sit at the
    // 32-bit limit.
    const POINT at = Pixel(icon.position);
    const SIZE size = IconSize(icon);
    const int64_t left = int64_t{at.x} + ScaleX(icon.x_offset) - size.cx / 2;
    const int64_t top = int64_t{at.y} + ScaleY(icon.y_offset) - size.cy / 2;
    return {Saturate32(left), Saturate32(top), Saturate32(left + size.cx), Saturate32(top + size.cy)};
  }

  // The positions the icon covers. On the screen they are reckoned from the
  // position sizes of its size and offset.
  PositionBox IconBox(const OverlayIconRecord& icon, const RECT& rect) {
    if (pass_.device) return BoxOf(rect);
    const PositionSize size = PositionSizeOf(mapper_, icon.width, icon.height);
    const PositionSize shift = PositionSizeOf(mapper_, std::abs(icon.x_offset), std::abs(icon.y_offset));
    // PositionSizeOf works with absolute differences, so the offset's sign is put back here. A
    // positive y offset moves the icon down, which is toward smaller latitudes.
    const int64_t dx = icon.x_offset > 0 ? shift.longitude : icon.x_offset < 0 ? -shift.longitude : 0;
    const int64_t dy = icon.y_offset > 0 ? -shift.latitude : icon.y_offset < 0 ? shift.latitude : 0;
    const int64_t lon = icon.position.longitude + dx;
    const int64_t lat = icon.position.latitude + dy;
    return {lon - size.longitude / 2, lat + size.latitude / 2, lon + size.longitude / 2, lat - size.latitude / 2};
  }

  HDC dc_;
  const OverlayPass& pass_;
  PositionMapper& mapper_;
};

}  // namespace

// For the anchor (100, 50), an extent of 40 x 16 and code 2 the result runs from (80, 34) to (120,
// 50), before dx and dy are added. Codes other than 2, 3 and 4 are placed below, which includes 0
// and 5 to 7 that the three flag bits can also hold.
RECT LabelRect(POINT anchor, int label_point, SIZE extent, int dx, int dy) {
  int64_t left, top;
  switch (label_point) {
    case 2:  // above
      left = int64_t{anchor.x} - extent.cx / 2;
      top = int64_t{anchor.y} - extent.cy;
      break;
    case 3:  // right
      left = anchor.x;
      top = int64_t{anchor.y} - extent.cy / 2;
      break;
    case 4:  // left
      left = int64_t{anchor.x} - extent.cx;
      top = int64_t{anchor.y} - extent.cy / 2;
      break;
    default:  // below
      left = int64_t{anchor.x} - extent.cx / 2;
      top = anchor.y;
      break;
  }
  left += dx;
  top += dy;
  return {Saturate32(left), Saturate32(top), Saturate32(left + extent.cx), Saturate32(top + extent.cy)};
}

void PaintOverlay(HDC dc, const OverlayPass& pass, ShapeStore& shapes, IconStore& icons) {
  // Declared first and so destroyed last, after the font selection is gone.
  DcTextState restore(dc);
  Painter painter(dc, pass);
  shapes.objects().ForEachUp([&](OverlayHandle, OverlayShapeRecord& shape) {
    // Shapes and icons are filtered here, but Label tests its own flag, since a hidden label must
    // also lose its box. A label's visibility does not follow its owner's flag.
    if (shape.flags & kVisibleFlag) painter.Shape(shape);
  });
  icons.objects().ForEachUp([&](OverlayHandle, OverlayIconRecord& icon) {
    if (icon.flags & kVisibleFlag) painter.Icon(icon);
  });
  // Lives to the end of the function, so both label loops measure and draw with the same font.
  std::optional<gdi::ScopedSelection> font;
  if (pass.font) font.emplace(dc, pass.font);
  shapes.labels().ForEachUp([&](OverlayHandle, OverlayLabelRecord& label) { painter.Label(label, nullptr); });
  icons.labels().ForEachUp(
      [&](OverlayHandle, OverlayLabelRecord& label) { painter.Label(label, icons.Find(label.owner)); });
}

}  // namespace net_glyph
