// Bodies of scale-mask maps and division data built field by field for the
// parser and lookup tests.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fenric_vector {

// A scale-mask map of area scale identifier S with the set cells of each level.
inline std::vector<uint8_t> ScaleMaskBody(int s, const std::map<int, std::set<std::pair<int, int>>>& levels) {
  // The header is 15 bytes: the area scale is byte 8, and bytes 11 to 14 are filled in once the
  // level mask is known.
  std::vector<uint8_t> body = {0x35, 0x81, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(s), 0, 0, 0, 0, 0, 0};
  uint32_t mask = 0;
  // Bitmaps follow the header from the highest level down, so a reader has to step over the higher
  // levels to reach a lower one.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    mask |= uint32_t{1} << it->first;
    // A level must not exceed s, or the shift count is negative. Area 13 at level 10 gives a side
    // of 8, and 64 bits take 8 bytes; a side of 1 still takes 4, because sizes round up to whole
    // 32-bit words.
    const int64_t side = int64_t{1} << (s - it->first);
    std::vector<uint8_t> bitmap(static_cast<size_t>((side * side + 31) / 32 * 4));
    for (const auto& [c, r] : it->second) {
      const int64_t bit = c + r * side;
      // Cells run row by row with the high bit first. At side 64, cell (3, 2) is bit 131: byte 16,
      // mask 0x10.
      bitmap[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    body.insert(body.end(), bitmap.begin(), bitmap.end());
  }
  // The mask is stored high byte first: level 10 alone gives 00 00 04 00.
  for (int i = 0; i < 4; ++i) body[11 + i] = static_cast<uint8_t>(mask >> (24 - 8 * i));
  return body;
}

// Division data in coordinate format F, written as the format lays it out.
class DivisionBody {
 public:
  // Calls append bytes in the order they are made and nothing checks that order: a block, its
  // lines, then its polygons, with `last` set on the final one of each kind.
  explicit DivisionBody(int format) : format_(format), bytes_{0x35, 0x81, 0, 0, static_cast<uint8_t>(format << 4)} {}

  DivisionBody& Block(bool last) {
    bytes_.push_back(last ? 0x80 : 0);
    return *this;
  }
  DivisionBody& Line(const std::vector<std::pair<int, int>>& points, bool last) {
    // The count is stored less two, so a line needs at least two points. Four points give the
    // single byte 0x02; eighteen give 0x40 0x10.
    const size_t c = points.size() - 2;
    const uint8_t flag = last ? 0x80 : 0;
    if (c > 15) {
      bytes_.push_back(static_cast<uint8_t>(flag | 0x40 | c >> 8));
      bytes_.push_back(static_cast<uint8_t>(c & 0xFF));
    } else {
      bytes_.push_back(static_cast<uint8_t>(flag | c));
    }
    for (const auto& [x, y] : points) Point(x, y);
    return *this;
  }
  // References are (line number, reversed).
  DivisionBody& Polygon(const std::vector<std::pair<int, bool>>& lines, int prefecture, const std::string& name,
                        bool last) {
    bytes_.push_back(static_cast<uint8_t>((last ? 0x80 : 0) | (lines.size() - 1)));
    // Two references share three bytes, each a reverse bit and an 11-bit number: (0, false), (1,
    // true) become 00 08 01. An odd count is padded with a zero reference.
    for (size_t i = 0; i < lines.size(); i += 2) {
      const auto [n1, r1] = lines[i];
      const auto [n2, r2] = i + 1 < lines.size() ? lines[i + 1] : std::pair<int, bool>{0, false};
      bytes_.push_back(static_cast<uint8_t>((r1 ? 0x80 : 0) | n1 >> 4));
      bytes_.push_back(static_cast<uint8_t>((n1 & 0x0F) << 4 | (r2 ? 0x08 : 0) | n2 >> 8));
      bytes_.push_back(static_cast<uint8_t>(n2 & 0xFF));
    }
    bytes_.push_back(static_cast<uint8_t>(prefecture));
    // The length is stored less one, so a name must have 1 to 256 bytes.
    bytes_.push_back(static_cast<uint8_t>(name.size() - 1));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Point(int x, int y) {
    if (format_ == 0) {
      bytes_.insert(bytes_.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    } else if (format_ == 1) {
      // Two 12-bit values share three bytes: (1000, 3000) becomes 3E 8B B8.
      bytes_.insert(bytes_.end(), {static_cast<uint8_t>(x >> 4), static_cast<uint8_t>((x & 0x0F) << 4 | y >> 8),
                                   static_cast<uint8_t>(y & 0xFF)});
    } else {
      bytes_.insert(bytes_.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x & 0xFF),
                                   static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y & 0xFF)});
    }
  }

  int format_;
  std::vector<uint8_t> bytes_;
};

// "東京都" and "千代田区" in code page 932.
inline const std::string kTokyoCp932 = "\x93\x8C\x8B\x9E\x93\x73";
inline const std::string kChiyodaCp932 = "\x90\xE7\x91\xE3\x93\x63\x8B\xE6";

}  // namespace fenric_vector
