// The shared system icons, drawn here: a red disc with a white cross (error),
// a blue disc with a white "?" (question), an amber triangle with a black "!"
// (warning), a blue disc with a white "i" (information).
#include <base/no_destructor.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <user/icon.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr int kSize = 32;

enum class Shape { kDisc, kTriangle };

struct Sign {
  WORD id;
  Shape shape;
  COLORREF fill;
  const char16_t* mark;  // drawn as text; null for the cross
  COLORREF mark_color;
};

constexpr Sign kSigns[] = {
    {32513, Shape::kDisc, RGB(206, 38, 38), nullptr, RGB(255, 255, 255)},
    {32514, Shape::kDisc, RGB(30, 98, 200), u"?", RGB(255, 255, 255)},
    {32515, Shape::kTriangle, RGB(246, 190, 30), u"!", RGB(0, 0, 0)},
    {32516, Shape::kDisc, RGB(30, 98, 200), u"i", RGB(255, 255, 255)},
};

void DrawShape(HDC dc, Shape shape, COLORREF color) {
  gdi::ScopedObject brush(CreateSolidBrush(color));
  gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, color));
  const HGDIOBJ old_brush = SelectObject(dc, brush.get());
  const HGDIOBJ old_pen = SelectObject(dc, pen.get());
  if (shape == Shape::kDisc) {
    Ellipse(dc, 1, 1, kSize - 1, kSize - 1);
  } else {
    const POINT corners[] = {{kSize / 2, 2}, {kSize - 2, kSize - 3}, {1, kSize - 3}};
    Polygon(dc, corners, 3);
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
}

void DrawMark(HDC dc, const Sign& sign) {
  if (!sign.mark) {
    // Two bars crossing at the centre.
    gdi::ScopedObject brush(CreateSolidBrush(sign.mark_color));
    gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, sign.mark_color));
    const HGDIOBJ old_brush = SelectObject(dc, brush.get());
    const HGDIOBJ old_pen = SelectObject(dc, pen.get());
    const POINT bars[] = {{9, 11}, {11, 9}, {23, 21}, {21, 23}, {21, 9}, {23, 11}, {11, 23}, {9, 21}};
    const INT counts[] = {4, 4};
    PolyPolygon(dc, bars, counts, 2);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    return;
  }
  LOGFONTW description{};
  description.lfHeight = -22;
  description.lfWeight = FW_BOLD;
  const std::u16string_view face = u"Sans";
  std::copy(face.begin(), face.end(), description.lfFaceName);
  gdi::ScopedObject font(CreateFontIndirectW(&description));
  const HGDIOBJ old_font = SelectObject(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, sign.mark_color);
  // The triangle's mark sits lower, where the triangle is wide.
  RECT box{0, sign.shape == Shape::kTriangle ? 6 : 0, kSize, kSize};
  DrawTextW(dc, sign.mark, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old_font);
}

// The icon of `sign`: its colours inside the shape and black outside, and a
// mask that is black (kept) inside and white (the background shows) outside.
HICON MakeIcon(const Sign& sign) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, kSize, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject color(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  gdi::ScopedObject mask(CreateBitmap(kSize, kSize, 1, 1, nullptr));
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  const RECT all{0, 0, kSize, kSize};
  {
    gdi::ScopedSelection selected(dc.get(), mask.get());
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawShape(dc.get(), sign.shape, RGB(0, 0, 0));
  }
  {
    gdi::ScopedSelection selected(dc.get(), color.get());
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawShape(dc.get(), sign.shape, sign.fill);
    DrawMark(dc.get(), sign);
  }
  ICONINFO icon{TRUE, kSize / 2, kSize / 2, static_cast<HBITMAP>(mask.get()), static_cast<HBITMAP>(color.get())};
  return CreateIconIndirect(&icon);
}

}  // namespace

HICON LoadIconW(HINSTANCE module, const char16_t* name) {
  const auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  const auto sign = std::find_if(std::begin(kSigns), std::end(kSigns), [id](const Sign& s) { return s.id == id; });
  if (module || reinterpret_cast<uintptr_t>(name) > 0xFFFF || sign == std::end(kSigns)) return 0;
  static base::NoDestructor<std::mutex> lock;
  static base::NoDestructor<std::map<WORD, HICON>> made;
  std::lock_guard guard(*lock);
  HICON& icon = (*made)[id];
  if (!icon) icon = MakeIcon(*sign);
  return icon;
}
