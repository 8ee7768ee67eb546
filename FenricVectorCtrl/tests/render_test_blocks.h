// Test helpers of the unit renderers: display-list blocks written record by
// record, DIB sections filled with one byte value, pixels of 24-bit pictures
// and the recorded calls of one function.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/recording.h>

#include "unit_display_list.h"

namespace fenric_vector {

// Display-list blocks written record by record.
class BlockWriter {
 public:
  // The record's size field comes from PolylineRecordSize, while the bytes appended are the header
  // and then the points, with nothing after them. The two must agree, or a reader stepping by the
  // size lands inside a record.
  void Polyline(uint8_t code, uint8_t first, uint8_t object_class, uint8_t pen_width, int32_t patterned, COLORREF color,
                uint8_t cased, const std::vector<POINT>& points) {
    ShapeRecord r = Shape(kShapePolyline, PolylineRecordSize(points.size()), code, first, object_class, points);
    r.pen_width = pen_width;
    r.patterned = patterned;
    r.line_color = color;
    r.cased = cased;
    Append(&r, sizeof r);
    Append(points.data(), points.size() * sizeof(POINT));
  }
  // `points` include the closing point.
  void Polygon(uint8_t code, uint8_t first, uint8_t object_class, COLORREF fill, const std::vector<POINT>& points,
               std::vector<uint8_t> flags) {
    // The flags come after the points and count towards the record's size; only the line fields
    // stay zero from Shape().
    ShapeRecord r = Shape(kShapePolygon, PolygonRecordSize(points.size()), code, first, object_class, points);
    r.fill_color = fill;
    // A polyline record with as many points ends where the points end, so its size is also the
    // offset of the first flag.
    r.flags_offset = static_cast<int32_t>(PolylineRecordSize(points.size()));
    Append(&r, sizeof r);
    Append(points.data(), points.size() * sizeof(POINT));
    // Zeros fill the flags up to a multiple of four: five flags take eight bytes. The vector is a
    // copy, so the caller's flags keep their length.
    flags.resize(PadTo4(flags.size()), 0);
    Append(flags.data(), flags.size());
  }
  void Text(uint8_t code, uint8_t first, COLORREF color, uint8_t char_size, const std::string& text, POINT at) {
    LabelTextRecord r{};
    r.kind = kLabelText;
    r.first = first;
    r.code = code;
    // With 255 here the label has no anchor; the callout test writes 0 and sets the anchor point
    // to get a leader line.
    r.no_anchor = 255;
    r.char_size = char_size;
    // The shift binds tighter than the mask, so this tests bits 4 to 6 of the code: 0x10 gives 1
    // and is vertical, 0x02 gives 0 and is not.
    r.vertical = (code >> 4 & 7) == 1;
    // The length counts bytes, not characters, and has to fit in one byte: two double-byte
    // characters give 4.
    r.text_length = static_cast<uint8_t>(text.size());
    r.point_count = 1;
    r.line_break = 255;
    r.placement = 2;
    r.color = color;
    const size_t start = bytes.size();
    Append(&r, sizeof r);
    Append(text.data(), text.size());
    Append(&at, sizeof at);
    // Padding is measured from the start of this record, not of the block, so the result doesn't
    // depend on what was written before it.
    bytes.resize(start + LabelTextRecordSize(text.size(), 1), 0);
  }
  void Mark(int32_t x, int32_t y, uint16_t code) {
    LabelMarkRecord r{};
    r.kind = kLabelMark;
    r.x = x;
    r.y = y;
    r.mark_code = code;
    Append(&r, sizeof r);
  }
  void Shield(int32_t x, int32_t y, uint8_t kind, uint16_t number) {
    LabelShieldRecord r{};
    r.kind = kLabelShield;
    r.x = x;
    r.y = y;
    r.shield_kind = kind;
    r.number = number;
    Append(&r, sizeof r);
  }
  // Writes a record that carries only a kind, such as kShapeGroupEnd or an end mark. The
  // three-argument overload writes a label mark instead.
  void Mark(int32_t kind) {
    const BlockMarkRecord r{12, kind, 0};
    Append(&r, sizeof r);
  }
  // Appending can move the buffer, so take pointers into it only after the last record is written.
  std::vector<uint8_t> bytes;

 private:
  // The record starts zeroed, so fields that a caller doesn't set are 0. `size` is that of the
  // whole record, points and flags included.
  static ShapeRecord Shape(int32_t kind, size_t size, uint8_t code, uint8_t first, uint8_t object_class,
                           const std::vector<POINT>& points) {
    ShapeRecord r{};
    r.size = static_cast<int32_t>(size);
    r.kind = kind;
    r.first = first;
    r.code = code;
    r.object_class = object_class;
    r.point_count = static_cast<uint16_t>(points.size());
    return r;
  }
  void Append(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
};

// The colour table stays all black, so a 1-bit section needs SetDIBColorTable before its two
// values differ. The positive height makes the rows bottom-up. The caller owns the bitmap.
inline HBITMAP Section(int width, int height, int bits, uint8_t fill) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header = BITMAPINFOHEADER{sizeof info.header, width, height, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  const HBITMAP bitmap =
      CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
  DIBSECTION section{};
  GetObject(bitmap, sizeof section, &section);
  // Rows are padded to four bytes, so the length uses the section's own row width rather than
  // width times depth.
  std::memset(pixels, fill, static_cast<size_t>(section.dsBm.bmWidthBytes) * height);
  return bitmap;
}

// Pixel (x, y) from the top of a 24-bit bottom-up DIB section, as a COLORREF.
inline COLORREF PixelAt(HBITMAP picture, int x, int y) {
  DIBSECTION section{};
  GetObject(picture, sizeof section, &section);
  // The top row is last in memory: in a picture 240 rows high, y = 0 reads row 239.
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(section.dsBm.bmWidthBytes) * (section.dsBm.bmHeight - 1 - y);
  // The bytes of a pixel lie in the order blue, green, red.
  return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

// Keeps the calls in their recorded order and copies them, so the result may outlive a temporary
// list passed in.
inline std::vector<RecordedCall> Named(const std::vector<RecordedCall>& calls, const std::string& name) {
  std::vector<RecordedCall> out;
  for (const auto& c : calls) {
    if (c.function == name) out.push_back(c);
  }
  return out;
}

// A display list over the bytes of two writers (which must outlive it).
inline UnitDisplayList DisplayListOf(BlockWriter& shapes, BlockWriter& labels) {
  // The list only points into the writers' buffers, so writing another record afterwards can leave
  // it dangling.
  UnitDisplayList list;
  list.shapes = shapes.bytes.data();
  list.shapes_size = static_cast<int32_t>(shapes.bytes.size());
  list.labels = labels.bytes.data();
  list.labels_size = static_cast<int32_t>(labels.bytes.size());
  return list;
}

}  // namespace fenric_vector
