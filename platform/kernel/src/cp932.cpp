// Code page 932 through glibc's iconv "CP932" converter, with the two places
// where it differs from the Windows code page fixed up here:
// - the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF, which Windows maps to
//   U+0080 and U+F8F0..U+F8F3 and iconv refuses;
// - best-fit substitutes (U+00A5 to "\", U+203E to "~", U+2014 to a different
//   dash): a character only counts as held when it comes back unchanged, or
//   is one of the JIS variants of a code page 932 character below.
// Decoding reads a table built from iconv at first use, so iconv stays the
// reference while short texts (map labels come a thousand to a drawing) skip
// its per-call cost. iconv descriptors are not thread-safe, so the encoder's
// threads each open their own once and keep them (every conversion ends by
// resetting its shift state).
#include "transcode.h"

#include <base/no_destructor.h>
#include <base/utf16.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "char16_t text is handed to iconv as UTF-16LE");

namespace kernel::detail {
namespace {

constexpr char16_t kDefaultUnicodeChar = 0x30FB;  // KATAKANA MIDDLE DOT, the code page's default

constexpr std::array<std::pair<uint8_t, char16_t>, 5> kSingleByteExtras{
    {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}}};

// Characters of the JIS mapping that code page 932 holds under another code
// point (CENT, POUND, NOT, DOUBLE VERTICAL LINE, MINUS, WAVE DASH): encoding
// them is not a loss.
constexpr std::array<char16_t, 6> kJisVariants{0x00A2, 0x00A3, 0x00AC, 0x2016, 0x2212, 0x301C};

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in + in_size) as it can into `out` (appending);
  // returns the number of input bytes consumed. Stops at the first sequence
  // iconv refuses.
  size_t Convert(const char* in, size_t in_size, std::string& out) {
    char* src = const_cast<char*>(in);
    size_t left = in_size;
    while (left > 0) {
      char buffer[1024];
      char* dst = buffer;
      size_t room = sizeof buffer;
      size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return in_size - left;
  }

 private:
  iconv_t cd_;
};

// What iconv decodes each byte to on its own, and each pair of bytes whose
// first byte is no character on its own; kNone where it refuses. A code page
// 932 character is one or two bytes and one UTF-16 unit, and the code page has
// no shift states, so a text decodes as these pieces do one after another.
class DecodeTable {
 public:
  static constexpr char16_t kNone = 0xFFFF;  // a noncharacter: no byte sequence decodes to it

  DecodeTable() : single_(), pairs_(size_t{256} * 256, kNone) {
    single_.fill(kNone);
    Converter from_cp932("UTF-16LE", "CP932");
    if (!from_cp932.ok()) return;
    for (int b = 0; b < 256; ++b) {
      const char one[1] = {static_cast<char>(b)};
      single_[b] = Decode(from_cp932, one, sizeof one);
      if (single_[b] != kNone) continue;
      for (int t = 0; t < 256; ++t) {
        const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
        pairs_[PairIndex(static_cast<uint8_t>(b), static_cast<uint8_t>(t))] = Decode(from_cp932, two, sizeof two);
      }
    }
  }

  char16_t Single(uint8_t b) const { return single_[b]; }
  char16_t Pair(uint8_t lead, uint8_t trail) const { return pairs_[PairIndex(lead, trail)]; }

 private:
  static size_t PairIndex(uint8_t lead, uint8_t trail) { return size_t{lead} << 8 | trail; }

  // The one UTF-16 unit iconv makes of all `size` bytes, or kNone.
  static char16_t Decode(Converter& converter, const char* in, size_t size) {
    std::string out;
    if (converter.Convert(in, size, out) != size || out.size() != 2) return kNone;
    return static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
  }

  std::array<char16_t, 256> single_;
  std::vector<char16_t> pairs_;
};

bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

Decoded DecodeCp932(std::string_view bytes) {
  // Threads may still decode while the process exits.
  static const base::NoDestructor<DecodeTable> table;
  Decoded result;
  result.text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    char16_t c = table->Single(b);
    size_t length = 1;
    if (c == DecodeTable::kNone && i + 1 < bytes.size()) {
      c = table->Pair(b, static_cast<uint8_t>(bytes[i + 1]));
      length = 2;
    }
    if (c != DecodeTable::kNone) {
      result.text.push_back(c);
      i += length;
      continue;
    }
    auto extra =
        std::find_if(kSingleByteExtras.begin(), kSingleByteExtras.end(), [b](const auto& e) { return e.first == b; });
    if (extra != kSingleByteExtras.end()) {
      result.text.push_back(extra->second);
      ++i;
      continue;
    }
    result.text.push_back(kDefaultUnicodeChar);
    result.replaced = true;
    // An undefined pair of lead and trail byte is one character.
    bool pair = IsLeadByte(b) && i + 1 < bytes.size() && IsTrailByte(static_cast<uint8_t>(bytes[i + 1]));
    i += pair ? 2 : 1;
  }
  return result;
}

Encoded EncodeCp932(std::u16string_view text, std::string_view replacement) {
  Encoded result;
  thread_local Converter to_cp932("CP932", "UTF-16LE");
  thread_local Converter back("UTF-16LE", "CP932");
  std::string encoded, decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      result.bytes.push_back(static_cast<char>(c));
      continue;
    }
    auto extra =
        std::find_if(kSingleByteExtras.begin(), kSingleByteExtras.end(), [c](const auto& e) { return e.second == c; });
    if (extra != kSingleByteExtras.end()) {
      result.bytes.push_back(static_cast<char>(extra->first));
      continue;
    }
    bool held = false;
    if (base::IsSurrogate(c)) {
      // No character outside the BMP is in the code page: a pair is one lost character.
      if (base::IsLeadSurrogate(c) && i + 1 < text.size() && base::IsTrailSurrogate(text[i + 1])) ++i;
    } else if (to_cp932.ok() && back.ok()) {
      encoded.clear();
      decoded.clear();
      const char* unit = reinterpret_cast<const char*>(&text[i]);
      if (to_cp932.Convert(unit, 2, encoded) == 2 &&
          back.Convert(encoded.data(), encoded.size(), decoded) == encoded.size()) {
        bool same = decoded.size() == 2 && std::memcmp(decoded.data(), unit, 2) == 0;
        held = same || std::find(kJisVariants.begin(), kJisVariants.end(), c) != kJisVariants.end();
      }
    }
    if (held) {
      result.bytes += encoded;
    } else {
      result.bytes.append(replacement);
      result.replaced = true;
    }
  }
  return result;
}

}  // namespace kernel::detail
