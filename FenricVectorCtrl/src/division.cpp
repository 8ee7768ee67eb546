/*
 * Turns a body of border lines and polygons into a mesh, and finds the polygon that contains a
 * longitude and latitude to give its prefecture and municipality names. Parse reads block after
 * block through one cursor, each block adding to the same mesh, whose polygons refer to lines by
 * index instead of holding points. The lookup scales the position into the mesh's coordinates,
 * joins each polygon's lines into a ring and counts edge crossings. A cache keeps parsed meshes by
 * key and drops the earliest inserted when it is full.
 */
#include "division.h"

#include <kernel/codepage.h>

#include <algorithm>
#include <array>
#include <limits>

namespace fenric_vector {

namespace {

constexpr size_t kHeaderSize = 5;

// Reads bytes in order; a read past the end fails and stays failed.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool Read(uint8_t* out) {
    if (pos_ >= length_) return failed_ = true, false;
    *out = data_[pos_++];
    return true;
  }
  bool ReadBytes(size_t count, const uint8_t** out) {
    // Comparing with the bytes left cannot wrap: Parse refuses a body shorter than the header, and
    // pos_ never passes length_.
    if (count > length_ - pos_) return failed_ = true, false;
    *out = data_ + pos_;
    pos_ += count;
    return true;
  }
  bool failed() const { return failed_; }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t pos_ = kHeaderSize;
  bool failed_ = false;
};

bool ReadPoint(ByteCursor& in, int format, DivisionPoint* point) {
  const uint8_t* b = nullptr;
  switch (format) {
    case 0:
      if (!in.ReadBytes(2, &b)) return false;
      *point = {b[0], b[1]};
      return true;
    case 1:
      // Two 12-bit coordinates share three bytes: 0x12 0x34 0x56 gives x = 0x123 and y = 0x456.
      if (!in.ReadBytes(3, &b)) return false;
      *point = {b[0] << 4 | b[1] >> 4, (b[1] & 0x0F) << 8 | b[2]};
      return true;
    default:
      if (!in.ReadBytes(4, &b)) return false;
      *point = {b[0] << 8 | b[1], b[2] << 8 | b[3]};
      return true;
  }
}

// One block's lines and polygons, appended to `mesh`; false when the body ends early.
bool ReadBlock(ByteCursor& in, int format, DivisionMesh& mesh) {
  const size_t first_line = mesh.lines.size();
  std::vector<std::vector<DivisionPoint>>& lines = mesh.lines;
  // The top bit of a head marks the last line, and it is tested after the read, so a block has at
  // least one line.
  for (uint8_t head = 0; !(head & 0x80);) {
    if (!in.Read(&head)) return false;
    // The stored count is two less than the number of points. With 0x40 set a second byte extends
    // it: 0x41 0x05 gives 261, so 263 points follow.
    size_t count = head & 0x0F;
    if (head & 0x40) {
      uint8_t low = 0;
      if (!in.Read(&low)) return false;
      count = count << 8 | low;
    }
    std::vector<DivisionPoint>& line = lines.emplace_back(count + 2);
    for (DivisionPoint& point : line) {
      if (!ReadPoint(in, format, &point)) return false;
    }
  }
  for (uint8_t head = 0; !(head & 0x80);) {
    if (!in.Read(&head)) return false;
    // k is one less than the number of references; the extension byte is added to it, not shifted
    // in as for lines.
    size_t k = head & 0x1F;
    if ((head & 0x60) == 0x20) {
      uint8_t extension = 0;
      if (!in.Read(&extension)) return false;
      k += extension;
    }
    // Line numbers count from the block's first line.
    std::vector<DivisionLineReference> references;
    // Three bytes hold two references, each a direction bit and an 11-bit line number. For k = 2
    // the loop reads six bytes and keeps three references, ignoring the last half.
    for (size_t i = 0; i < (k + 2) / 2; ++i) {
      const uint8_t* r = nullptr;
      if (!in.ReadBytes(3, &r)) return false;
      references.push_back({static_cast<uint32_t>(first_line + ((r[0] & 0x7F) << 4 | r[1] >> 4)), (r[0] & 0x80) != 0});
      if (references.size() < k + 1) {
        references.push_back({static_cast<uint32_t>(first_line + ((r[1] & 0x07) << 8 | r[2])), (r[1] & 0x08) != 0});
      }
    }
    // The low seven bits of the length byte hold one less than the name's length, so a name has 1
    // to 128 bytes.
    uint8_t prefecture = 0, name_length = 0;
    const uint8_t* name = nullptr;
    if (!in.Read(&prefecture) || !in.Read(&name_length) || !in.ReadBytes((name_length & 0x7F) + 1u, &name)) {
      return false;
    }
    DivisionPolygon polygon{static_cast<uint8_t>(prefecture & 0x3F),
                            std::string(reinterpret_cast<const char*>(name), (name_length & 0x7F) + 1u),
                            {}};
    // A polygon naming a line its block does not have is skipped.
    const bool complete = std::all_of(references.begin(), references.end(),
                                      [&](const DivisionLineReference& r) { return r.line < lines.size(); });
    polygon.lines = std::move(references);
    // The polygon's bytes are consumed by now, so skipping it leaves the cursor at the next one.
    // Ring relies on this check when it indexes the lines.
    if (complete) mesh.polygons.push_back(std::move(polygon));
  }
  return true;
}

// +1 when (x, y) lies on one side of the line through the edge, -1 on the
// other side or on the line itself.
int Side(const DivisionPoint& a, const DivisionPoint& b, int64_t x, int64_t y) {
  return (int64_t{b.y} - a.y) * (x - a.x) < (y - a.y) * (int64_t{b.x} - a.x) ? 1 : -1;
}

// Counts the edges crossed by a horizontal ray from the point to far_x, which lies right of the
// whole ring; an odd count means inside. The last point is joined to the first, so the ring need
// not repeat it.
bool Contains(const std::vector<DivisionPoint>& ring, int64_t px, int64_t py) {
  if (ring.empty()) return false;
  int64_t min_x = std::numeric_limits<int64_t>::max(), min_y = min_x;
  int64_t max_x = std::numeric_limits<int64_t>::min(), max_y = max_x;
  for (const DivisionPoint& p : ring) {
    min_x = std::min<int64_t>(min_x, p.x);
    min_y = std::min<int64_t>(min_y, p.y);
    max_x = std::max<int64_t>(max_x, p.x);
    max_y = std::max<int64_t>(max_y, p.y);
  }
  if (px < min_x || px >= max_x || py < min_y || py >= max_y) return false;
  const int64_t far_x = max_x + 50;
  int crossings = 0;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const DivisionPoint& a = ring[i];
    const DivisionPoint& b = ring[(i + 1) % n];
    // A vertex at the ray's own height counts as not above it, so a border passing through it is
    // counted once. Level edges and points repeated where two lines join add nothing.
    if ((a.y > py) != (b.y > py) && Side(a, b, px, py) != Side(a, b, far_x, py)) ++crossings;
  }
  return crossings % 2 == 1;
}

// Code page 932 text to UTF-16; a name cut after a lead byte loses that byte.
std::u16string MunicipalityName(const std::string& bytes) {
  // The scan must start at the front: a trail byte can have a lead byte's value, so the last byte
  // alone does not show whether a character is cut.
  size_t i = 0, end = bytes.size();
  while (i < end) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && i + 1 == end) {
      end = i;
      break;
    }
    i += lead ? 2 : 1;
  }
  return kernel::Cp932ToUtf16(std::string_view(bytes).substr(0, end)).value_or(u"");
}

}  // namespace

std::optional<DivisionMesh> DivisionMesh::Parse(const uint8_t* body, size_t length) {
  if (!body || length < kHeaderSize) return std::nullopt;
  DivisionMesh mesh;
  mesh.format = (body[4] >> 4) & 0x03;
  // Refusing 3 also keeps the format a valid index into the three spans of FindLandName.
  if (mesh.format == 3) return std::nullopt;
  ByteCursor in(body, length);
  // The top bit of this byte marks the last block. A body that ends early gives no mesh, even if
  // earlier blocks were complete.
  for (uint8_t block = 0; !(block & 0x80);) {
    if (!in.Read(&block) || !ReadBlock(in, mesh.format, mesh)) return std::nullopt;
  }
  return mesh;
}

std::vector<DivisionPoint> DivisionMesh::Ring(const DivisionPolygon& polygon) const {
  std::vector<DivisionPoint> ring;
  for (const DivisionLineReference& reference : polygon.lines) {
    const std::vector<DivisionPoint>& line = lines[reference.line];
    if (reference.reversed) {
      ring.insert(ring.end(), line.rbegin(), line.rend());
    } else {
      ring.insert(ring.end(), line.begin(), line.end());
    }
  }
  return ring;
}

std::u16string PrefectureName(int code) {
  static constexpr std::array<const char16_t*, 48> kNames = {
      u"",       u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県",   u"福島県",
      u"茨城県", u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県",
      u"富山県", u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県", u"静岡県",   u"愛知県",
      u"三重県", u"滋賀県", u"京都府", u"大阪府", u"兵庫県", u"奈良県", u"和歌山県", u"鳥取県",
      u"島根県", u"岡山県", u"広島県", u"山口県", u"徳島県", u"香川県", u"愛媛県",   u"高知県",
      u"福岡県", u"佐賀県", u"長崎県", u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県"};
  // The parser keeps six bits of the code, so values from 48 to 63 can arrive here and give an
  // empty name.
  return code >= 0 && code < static_cast<int>(kNames.size()) ? kNames[code] : u"";
}

std::optional<LandName> FindLandName(const DivisionMesh& mesh, const MeshKey& key, int32_t longitude,
                                     int32_t latitude) {
  const std::optional<MeshUnitOrigin> origin = MeshKeyOrigin(key.MeshCode, key.ScaleID, key.Xpos, key.Ypos);
  if (!origin) return std::nullopt;
  // The mesh spans 0 to the format's largest coordinate in both directions.
  static constexpr int64_t kSpan[3] = {255, 4095, 65535};
  const int64_t span = kSpan[mesh.format];
  // In format 1, a point 57600 east of the origin gives 57600 * 4095 / 115200 = 2047, about the
  // middle. The product needs 64 bits: 115200 * 65535 is over 7 billion.
  const int64_t px = (int64_t{longitude} - int64_t{origin->X} * 900) * span / 115200;
  const int64_t py = (int64_t{latitude} - int64_t{origin->Y} * 600) * span / 76800;
  // The first polygon that contains the point wins, so the body's order decides between
  // overlapping ones.
  for (const DivisionPolygon& polygon : mesh.polygons) {
    if (Contains(mesh.Ring(polygon), px, py))
      return LandName{PrefectureName(polygon.prefecture), MunicipalityName(polygon.name)};
  }
  return std::nullopt;
}

void DivisionCache::Insert(const MeshKey& key, DivisionMesh mesh) {
  if (entries_.count(key)) return;
  // Trimming comes before the insertion, so the new mesh is never among those dropped. Find does
  // not renew the order, so age counts here, not use.
  if (entries_.size() >= kTrimAt) {
    std::vector<std::pair<uint64_t, MeshKey>> order;
    for (const auto& [k, entry] : entries_) order.push_back({entry.order, k});
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < kTrimCount && i < order.size(); ++i) entries_.erase(order[i].second);
  }
  entries_[key] = Entry{next_order_++, std::move(mesh)};
}

const DivisionMesh* DivisionCache::Find(const MeshKey& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.mesh;
}

}  // namespace fenric_vector
