// Labels (texts laid out in canvas pixels), marks and route shields.
#include <algorithm>
#include <cmath>

#include "unit_body_decoder.h"

namespace fenric_vector {

namespace {

// Indexed by bits 5 and 6 of the size byte and applied in twelfths, so 12 keeps the class's
// character width. Factor 8 is reachable only through the two-byte header, because zero size bits
// in the first byte announce that form.
constexpr int32_t kLabelSizeFactor[4] = {8, 10, 12, 16};
constexpr size_t kMaxLabelPoints = 128;  // one per two text bytes
// Text is at most 255 bytes long, so line feed positions run from 0 to 254 and 255 cannot be one.
constexpr uint8_t kNoLineBreak = 255;
constexpr uint8_t kNoAnchor = 255;

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// A 12-bit coordinate pair of three bytes, each value less 512.
POINT ReadWidePair(BodyReader& reader) {
  // The bytes go into locals first because operands of one expression have no fixed evaluation
  // order. Bytes 0x21, 0x03, 0x45 give x = 528 - 512 = 16 and y = 837 - 512 = 325.
  const uint8_t b0 = reader.Byte();
  const uint8_t b1 = reader.Byte();
  const uint8_t b2 = reader.Byte();
  return POINT{((b0 << 4) + (b1 >> 4)) - 512, (((b1 & 0x0F) << 8) + b2) - 512};
}

// Points P0 + i x step spread evenly from P0 to P1; one point when there are fewer than two.
size_t SpreadEvenly(POINT p0, POINT p1, size_t characters, POINT* points) {
  points[0] = p0;
  if (characters < 2) return 1;
  const int32_t divisor = static_cast<int32_t>(characters) - 1;
  // Integer division truncates the step, so the last point can stop short of P1: 0 to 100 over 4
  // characters steps by 33 and ends at 99.
  const POINT step{(p1.x - p0.x) / divisor, (p1.y - p0.y) / divisor};
  for (size_t i = 1; i < characters; ++i) {
    points[i] = POINT{p0.x + static_cast<int32_t>(i) * step.x, p0.y + static_cast<int32_t>(i) * step.y};
  }
  return characters;
}

}  // namespace

void UnitBodyDecoder::DecodeLabel(uint8_t code) {
  const std::optional<uint8_t> object_class = ClassAt(decoder_.label_table_, code & 0x0F);
  if (!object_class) FailUnit();
  const bool visible = decoder_.class_visible_[*object_class];
  // The first part that survives carries the class and colour, so a label
  // whose first part was dropped keeps its own colour.
  bool first_pending = true;
  while (!DecodeLabelPart(code, *object_class, visible, first_pending)) {
  }
}

// Reads one part and stores it as a record unless it is dropped; returns true for the last part of
// the label. A dropped part is still read to its end, because the next part starts right behind
// it.
bool UnitBodyDecoder::DecodeLabelPart(uint8_t code, uint8_t object_class, bool visible, bool& first_pending) {
  const uint8_t h0 = reader_.Byte();
  const bool last = h0 & 0x80;
  uint8_t size_and_flag = h0;
  size_t n = (h0 & 0x0F) + 1;
  // Two header forms: 0x45 alone means 6 text bytes and factor 12, while 0x01 followed by 0x42
  // means 16 + 2 + 1 = 19 bytes and factor 12.
  if ((h0 & 0x60) == 0) {
    const uint8_t h1 = reader_.Byte();
    size_and_flag = h1;
    n = ((h0 & 0x0F) << 4) + (h1 & 0x0F) + 1;
  }
  if (n > 255) FailUnit();  // the record's text length is one byte
  const int32_t factor = kLabelSizeFactor[(size_and_flag >> 5) & 0x03];
  const bool variant = size_and_flag & 0x10;
  const int kind = (code >> 4) & 0x07;
  // Two text bytes count as one character, rounded down, so a text of one byte has none. With n
  // capped at 255 this is at most 127, which fits the points array.
  const size_t characters = n / 2;

  // Character size S in pixels, kept within its byte.
  const int64_t size =
      int64_t{factor} * decoder_.char_width(code & 0x0F) / 12 * decoder_.label_numerator_ / decoder_.label_denominator_;
  // Factor 10 on a character width of 24 gives 10 x 24 / 12 = 20 pixels when numerator and
  // denominator are equal.
  const int32_t s = static_cast<int32_t>(std::clamp<int64_t>(size, 0, 255));
  const int32_t text_pixels = s * static_cast<int32_t>(n) / 2;

  LabelTextRecord record{};
  record.kind = kLabelText;
  record.code = code;
  record.no_anchor = kNoAnchor;
  record.char_size = static_cast<uint8_t>(s);
  record.text_length = static_cast<uint8_t>(n);
  POINT points[kMaxLabelPoints];
  size_t point_count = 1;
  std::span<const uint8_t> text;
  bool dropped = !visible;

  switch (kind) {
    case 0:
    case 1: {
      const uint8_t x = reader_.Byte();
      const uint8_t y = reader_.Byte();
      text = reader_.Bytes(n);
      points[0] = MapPoint(x, y);
      record.placement = 2;
      record.vertical = kind == 1;
      break;
    }
    case 2:
    case 3: {
      const uint8_t a = reader_.Byte();
      const uint8_t x = reader_.Byte();
      int32_t dx, dy;
      if (variant) {
        dx = static_cast<int8_t>(reader_.Byte());
        dy = static_cast<int8_t>(reader_.Byte());
      } else {
        const uint8_t offset = reader_.Byte();
        dx = Nibble(offset >> 4);
        dy = Nibble(offset);
      }
      const uint8_t mark_code = reader_.Byte();
      text = reader_.Bytes(n);
      // The top bit of this byte is the placement, so y has only seven bits and is doubled to span
      // 0 to 254.
      const POINT anchor = MapPoint(x, 2 * (a & 0x7F));
      // A non-zero offset is pushed one step further from the anchor; zero stays zero. With dx =
      // 3, s = 20 and factor 10 the shift is 4 x 2 x 20 / 10 = 16 pixels. Dividing by the factor
      // keeps the shift nearly independent of the chosen text size. Positive dy moves up, as
      // canvas y grows downward.
      points[0] = POINT{anchor.x + (dx + Sign(dx)) * 2 * s / factor, anchor.y - (dy + Sign(dy)) * 2 * s / factor};
      record.placement = a >> 7;
      record.vertical = kind == 3;
      record.anchor_x = anchor.x;
      record.anchor_y = anchor.y;
      record.no_anchor = mark_code == 0 ? 0 : kNoAnchor;
      if (mark_code != 0) {
        // The mark stands for the label's place: a hidden mark hides its text too.
        if (decoder_.mark_visible_[mark_code]) {
          // Appended ahead of the text record, and even when the label's own class is hidden.
          AppendMark(anchor, mark_code);
        } else {
          dropped = true;
        }
      }
      break;
    }
    case 4:
      if (variant) {
        const uint8_t x0 = reader_.Byte();
        const uint8_t y0 = reader_.Byte();
        const uint8_t x1 = reader_.Byte();
        const uint8_t y1 = reader_.Byte();
        text = reader_.Bytes(n);
        // Doubling and subtracting 128 lets a byte reach -128 to 382, so text can start or end
        // outside the 0 to 255 of a plain byte.
        point_count = SpreadEvenly(MapPoint(2 * x0 - 128, 2 * y0 - 128), MapPoint(2 * x1 - 128, 2 * y1 - 128),
                                   characters, points);
      } else {
        const uint8_t x = reader_.Byte();
        const uint8_t y = reader_.Byte();
        const uint8_t a = reader_.Byte();
        text = reader_.Bytes(n);
        const POINT p = MapPoint(x, y);
        // True for 46 to 134 and 226 to 314 degrees, where the text runs closer to vertical than
        // to horizontal.
        record.vertical = (a >= 23 && a <= 67) || (a >= 113 && a <= 157);
        // The direction counts counter-clockwise from east in steps of 2 degrees.
        const double theta = -static_cast<double>(a) * 3.14159265358 * (1.0 / 90);
        const double sine = std::sin(theta);
        const double cosine = std::cos(theta);
        const int32_t half = text_pixels / 2;
        POINT start, step;
        // The text is centred on p and advances a full character size along the steeper axis, the
        // other axis following by sine or cosine. For a = 10 (20 degrees), s = 20 and n = 8, half
        // is 40, the start is (p.x - 40, p.y + 13) and the step (20, -6).
        if (std::fabs(sine) <= std::fabs(cosine)) {
          const int32_t sigma = cosine < 0 ? -1 : 1;
          start = POINT{p.x - half * sigma, p.y - static_cast<int32_t>(std::trunc(half * sine))};
          step = POINT{sigma * s, static_cast<int32_t>(std::trunc(s * sine))};
        } else {
          const int32_t sigma = sine < 0 ? -1 : 1;
          start = POINT{p.x - static_cast<int32_t>(std::trunc(half * cosine)), p.y - half * sigma};
          step = POINT{static_cast<int32_t>(std::trunc(s * cosine)), sigma * s};
        }
        point_count = std::max<size_t>(characters, 1);
        for (size_t i = 0; i < point_count; ++i) {
          const int32_t k = static_cast<int32_t>(i);
          points[i] = POINT{start.x + k * step.x, start.y + k * step.y};
        }
      }
      break;
    case 5: {
      // Here the text comes before the positions, as in the variant of kind 6; the other forms
      // store it after them.
      text = reader_.Bytes(n);
      if (variant) {
        point_count = characters;
        for (size_t i = 0; i < characters; ++i) {
          const uint8_t px = reader_.Byte();
          const uint8_t py = reader_.Byte();
          points[i] = MapPoint(2 * px - 128, 2 * py - 128);
        }
      } else {
        // A start, then nibble deltas that accumulate without wrapping.
        int32_t px = reader_.Byte();
        int32_t py = reader_.Byte();
        points[0] = MapPoint(2 * px - 128, 2 * py - 128);
        point_count = std::max<size_t>(characters, 1);
        for (size_t i = 1; i < point_count; ++i) {
          const uint8_t pair = reader_.Byte();
          // Deltas apply before the doubling, so a delta of 3 moves the character by 6 coordinate
          // units.
          px += Nibble(pair >> 4);
          py += Nibble(pair);
          points[i] = MapPoint(2 * px - 128, 2 * py - 128);
        }
      }
      break;
    }
    case 6:
      if (variant) {
        text = reader_.Bytes(n);
        point_count = characters;
        for (size_t i = 0; i < characters; ++i) {
          const POINT v = ReadWidePair(reader_);
          points[i] = MapPoint(v.x, v.y);
        }
      } else {
        const POINT v0 = ReadWidePair(reader_);
        const POINT v1 = ReadWidePair(reader_);
        text = reader_.Bytes(n);
        point_count = SpreadEvenly(MapPoint(v0.x, v0.y), MapPoint(v1.x, v1.y), characters, points);
      }
      break;
  }

  // Only these kinds place the text as a whole from one point. The first line feed is recorded and
  // stays in the text.
  if (kind <= 3) {
    const auto line_feed = std::find(text.begin(), text.end(), uint8_t{0x0A});
    record.line_break = line_feed == text.end() ? kNoLineBreak : static_cast<uint8_t>(line_feed - text.begin());
  }
  if (!dropped) {
    if (first_pending) {
      record.first = 1;
      record.object_class = object_class;
      record.color = decoder_.palette_[object_class];
      first_pending = false;
    }
    record.point_count = static_cast<uint8_t>(point_count);
    uint8_t* at = labels_.Append(LabelTextRecordSize(n, point_count));
    Store(at, record);
    std::memcpy(at + kLabelTextHeaderSize, text.data(), n);
    // Copied bytewise because the points follow a text of arbitrary length and may be unaligned.
    std::memcpy(at + kLabelTextHeaderSize + n, points, point_count * sizeof(POINT));
  }
  return last;
}

// Does not test visibility itself; callers check mark_visible_ first.
void UnitBodyDecoder::AppendMark(POINT at, uint8_t mark_code) {
  LabelMarkRecord mark{};
  mark.kind = kLabelMark;
  mark.x = at.x;
  mark.y = at.y;
  mark.mark_code = mark_code;
  labels_.AppendRecord(mark);
}

// Kind 7 parts: a mark, or a route shield shown when the mark of its kind
// (2, 4, 6 or 8) is visible. Object classes do not apply to them.
void UnitBodyDecoder::DecodeMarksAndShields() {
  bool last = false;
  while (!last) {
    const uint8_t b0 = reader_.Byte();
    const uint8_t b1 = reader_.Byte();
    const uint8_t b2 = reader_.Byte();
    // Set before the visibility test below, so that skipping a hidden shield still ends the loop
    // on the last part.
    last = b0 & 0x80;
    const POINT at = MapPoint(2 * (b0 & 0x7F), 2 * (b1 & 0x7F));
    if (b1 & 0x80) {
      // Read before the visibility test, since a hidden shield occupies four bytes too. With b2 =
      // 0x41 and b3 = 0x2C the shield is kind 1, number 256 + 44 = 300, and depends on mark 4.
      const uint8_t b3 = reader_.Byte();
      const uint8_t shield_kind = b2 >> 6;
      if (!decoder_.mark_visible_[2 * (shield_kind + 1)]) continue;
      LabelShieldRecord shield{};
      shield.kind = kLabelShield;
      shield.x = at.x;
      shield.y = at.y;
      shield.shield_kind = shield_kind;
      shield.number = static_cast<uint16_t>(((b2 & 0x3F) << 8) | b3);
      labels_.AppendRecord(shield);
    } else if (decoder_.mark_visible_[b2]) {
      AppendMark(at, b2);
    }
  }
}

}  // namespace fenric_vector
