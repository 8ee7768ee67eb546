#include "label_text.h"

#include <vector>

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <gdi/text.h>

namespace fenric_vector {

namespace {

constexpr uint8_t kCalloutSlot = 8;  // labels of this slot get a leader line to their anchor
constexpr uint8_t kOneLine = 255;
constexpr COLORREF kLeaderColor = RGB(192, 0, 0);

// "ー" stood up in a vertical column is "｜".
constexpr char kLongVowel[2] = {'\x81', '\x5B'};
constexpr char kVerticalBar[2] = {'\x81', '\x62'};

void DrawBox(HDC dc, const char* text, int count, int left, int top, int right, int bottom, UINT flags) {
  RECT box{left, top, right, bottom};
  DrawTextA(dc, text, count, &box, flags | DT_NOCLIP);
}

// Bytes of the code page 932 character at `p` (before `end`): two for a lead
// byte with a byte after it, else one.
int CharacterBytes(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(*p);
  const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return lead && end - p >= 2 ? 2 : 1;
}

// Calls `draw(character, bytes, index)` for each character of the text in
// turn; a line feed is no character: `column_break()` is called for it.
template <typename Draw, typename Break>
void ForEachCharacter(const char* text, int length, Draw draw, Break column_break) {
  const char* end = text + length;
  int index = 0;
  for (const char* p = text; p < end;) {
    if (*p == '\n') {
      column_break();
      ++p;
      continue;
    }
    const int bytes = CharacterBytes(p, end);
    draw(p, bytes, index++);
    p += bytes;
  }
}

// One character drawn on its own, as it stands in a vertical column.
void DrawUpright(HDC dc, const char* character, int bytes, int left, int top, int right, int bottom) {
  const bool long_vowel = bytes == 2 && character[0] == kLongVowel[0] && character[1] == kLongVowel[1];
  DrawBox(dc, long_vowel ? kVerticalBar : character, bytes, left, top, right, bottom, 0);
}

// Vertical text: one character below the other, each line of the text a
// column of its own, the next to the left of the one before as Japanese
// vertical text is set. The placement puts each column's start, end or
// middle at the anchor; a centred label centres its columns on it too.
void DrawColumn(HDC dc, const LabelTextRecord& record, const char* text, POINT at, int h) {
  if (record.placement > 2) return;
  const int b = h / 2;
  std::vector<int> lengths{0};  // characters of each column
  ForEachCharacter(
      text, record.text_length, [&](const char*, int, int) { ++lengths.back(); }, [&] { lengths.push_back(0); });
  const int columns = static_cast<int>(lengths.size());
  const int first_left = at.x + b - h + (record.placement == 2 ? (h * (columns - 1)) / 2 : 0);
  int column = 0;
  int row = 0;
  int top = 0;
  auto start_column = [&] {
    const int n = lengths[column];
    switch (record.placement) {
      case 0: top = at.y - b; break;
      case 1: top = at.y - b - h * (n - 1); break;  // the column ends at the anchor
      default: top = at.y - b - (h * (n - 1)) / 2; break;
    }
    row = 0;
  };
  start_column();
  ForEachCharacter(
      text, record.text_length,
      [&](const char* character, int bytes, int) {
        const int left = first_left - column * h;
        DrawUpright(dc, character, bytes, left, top + row * h, left + h, top + (row + 1) * h);
        ++row;
      },
      [&] {
        ++column;
        start_column();
      });
}

// One character at each point, in order; characters without a point are not
// drawn.
void DrawAlongPoints(HDC dc, const LabelTextRecord& record, const char* text, const POINT* points, int h) {
  const int b = h / 2;
  ForEachCharacter(
      text, record.text_length,
      [&](const char* character, int bytes, int i) {
        if (i >= record.point_count) return;
        const POINT p = points[i];
        if (record.vertical) {
          DrawUpright(dc, character, bytes, p.x + b - h, p.y - b, p.x + b, p.y - b + h);
        } else {
          DrawBox(dc, character, bytes, p.x - b, p.y - b, p.x - b + 2 * h, p.y - b + h, DT_SINGLELINE);
        }
      },
      [] {});
}

// The leader of a callout: an underline drawn toward the anchor's side, then
// a line to the anchor, or a closed box when the anchor lies beside the text.
void DrawLeader(HDC dc, const LabelTextRecord& record, int left, int top, int length, int h, int width) {
  const int right = left + (length * h) / 2;
  const int bottom = top + h;
  const int mid = left + (right - left) / 2;
  const int ax = record.anchor_x;
  const int ay = record.anchor_y;
  const bool anchor_left = ax < mid;
  const int near_x = anchor_left ? left : right;
  const int far_x = anchor_left ? right : left;
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, width, kLeaderColor));
  const gdi::ScopedSelection selected(dc, pen.get());
  MoveToEx(dc, far_x, bottom, nullptr);
  LineTo(dc, near_x, bottom);
  if (ay >= bottom) {
    LineTo(dc, ax, ay);
  } else if (ay < top) {
    if (left < ax && ax < right) LineTo(dc, near_x, top);
    LineTo(dc, ax, ay);
  } else {
    LineTo(dc, near_x, top);
    LineTo(dc, far_x, top);
    LineTo(dc, far_x, bottom);
  }
}

void DrawHorizontal(HDC dc, const LabelTextRecord& record, const char* text, POINT at, int h, int leader_width) {
  const int b = h / 2;
  const int length = record.text_length;
  const int left0 = at.x - b;
  const int top0 = at.y - b;
  auto line = [&](const char* bytes, int count, int left, int top) {
    DrawBox(dc, bytes, count, left, top, left + h * count, top + h, DT_SINGLELINE);
  };
  if (record.line_break == kOneLine || record.line_break >= length) {
    const int w = h * (length / 2 - 1);
    int left;
    switch (record.placement) {
      case 0: left = left0; break;
      case 1: left = left0 - w; break;  // the text ends at the anchor
      case 2: left = left0 - w / 2; break;
      default: return;
    }
    line(text, length, left, top0);
    // Only a label that carries its anchor can point at it.
    if ((record.code & 0x0F) == kCalloutSlot && record.no_anchor == 0) {
      DrawLeader(dc, record, left, top0, length, h, leader_width);
    }
    return;
  }
  const int k = record.line_break;
  const int second = length - k - 1;
  const int g = h * (k / 2 - 1);
  const int l = h * (second / 2 - 1);
  const char* text2 = text + k + 1;
  switch (record.placement) {
    case 0:
      line(text, k, left0, top0);
      line(text2, second, left0, at.y + b);
      break;
    case 1:
      line(text, k, left0 - g, top0 - h);
      line(text2, second, at.x - b - l, top0);
      break;
    case 2:
      line(text, k, left0 - g / 2, at.y - h);
      line(text2, second, at.x - b - l / 2, at.y);
      break;
    default: break;
  }
}

}  // namespace

void DrawLabelText(HDC dc, const LabelTextRecord& record, const char* text, const POINT* points, int h,
                   int leader_width) {
  if (record.point_count == 0) return;
  switch ((record.code >> 4) & 7) {
    case 1:
    case 3: DrawColumn(dc, record, text, points[0], h); break;
    case 0:
    case 2: DrawHorizontal(dc, record, text, points[0], h, leader_width); break;
    default: DrawAlongPoints(dc, record, text, points, h); break;
  }
}

}  // namespace fenric_vector
