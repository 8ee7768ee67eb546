// Drawing one label block, the same walk for the renderers of both map
// styles: the list's offset becomes the viewport origin, text goes on a
// transparent background in its note-slot font, laid out by DrawLabelText.
// What differs by style comes from the renderer: how the text colour of a
// feature is set, the leader width, and how marks and route shields look.
#pragma once

#include <gdi/gdi.h>

#include "display_list_walk.h"
#include "label_text.h"
#include "note_fonts.h"
#include "unit_display_list.h"

namespace fenric_vector {

// set_text_color(color) runs for the first part of every text feature;
// draw_mark(record) and draw_shield(record) draw the symbols.
template <typename SetTextColor, typename DrawMark, typename DrawShield>
void DrawLabelBlock(HDC dc, const UnitDisplayList& list, int dx, int dy, NoteFonts& fonts, int leader_width,
                    SetTextColor set_text_color, DrawMark draw_mark, DrawShield draw_shield) {
  SetViewportOrgEx(dc, dx, dy, nullptr);
  SetBkMode(dc, TRANSPARENT);
  fonts.Restart();
  LabelTextBuffer text;
  ForEachLabelRecord(
      list,
      [&](size_t offset, const LabelTextRecord& record) {
        fonts.Select(dc, record);
        if (record.first) set_text_color(record.color);
        text.Read(list.labels, offset, record);
        DrawLabelText(dc, record, text.text.data(), text.points.data(), record.char_size, leader_width);
      },
      draw_mark, draw_shield);
}

}  // namespace fenric_vector
