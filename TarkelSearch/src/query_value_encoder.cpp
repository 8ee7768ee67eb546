#include "query_value_encoder.h"

#include <kernel/codepage.h>
#include <kernel/width.h>

#include <algorithm>
#include <functional>

namespace tarkel_search {
namespace {

bool IsHalfWidthKana(unsigned char byte) { return byte >= 0xA1 && byte <= 0xDF; }

// The length of the character starting at `at`: two for a lead byte with a
// trail byte after it, else one.
size_t CharacterLength(std::string_view text, size_t at) {
  return IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

void ForEachCharacter(std::string_view text, const std::function<void(std::string_view)>& each) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharacterLength(text, at);
    each(text.substr(at, length));
    at += length;
  }
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  ForEachCharacter(text, [&](std::string_view) { ++count; });
  return count;
}

// Two-byte characters and half-width kana to full width (and hiragana to
// katakana), one at a time, so a kana and its voicing mark stay two
// characters; ASCII as it is.
std::string FullWidthPerCharacter(std::string_view text, bool katakana) {
  const DWORD flags = LCMAP_FULLWIDTH | (katakana ? LCMAP_KATAKANA : 0);
  std::string out;
  ForEachCharacter(text, [&](std::string_view c) {
    const bool mapped = c.size() == 2 || IsHalfWidthKana(static_cast<unsigned char>(c[0]));
    out += mapped ? kernel::MapCp932(c, flags) : std::string(c);
  });
  return out;
}

// Keeps the characters that are katakana: those whose half-width form is a
// half-width kana, alone or followed by a voicing mark.
std::string KatakanaOnly(std::string_view text) {
  std::string out;
  ForEachCharacter(text, [&](std::string_view c) {
    const std::string half = kernel::MapCp932(c, LCMAP_HALFWIDTH | LCMAP_KATAKANA);
    const auto kana = [&](size_t i) { return IsHalfWidthKana(static_cast<unsigned char>(half[i])); };
    const bool voiced = half.size() == 2 && kana(0) &&
                        (static_cast<unsigned char>(half[1]) == 0xDE || static_cast<unsigned char>(half[1]) == 0xDF);
    if ((half.size() == 1 && kana(0)) || voiced) out += c;
  });
  return out;
}

std::string Keep(std::string_view text, std::string_view allowed) {
  std::string out;
  ForEachCharacter(text, [&](std::string_view c) {
    if (c.size() == 1 && allowed.find(c[0]) != std::string_view::npos) out += c;
  });
  return out;
}

constexpr std::string_view kDigits = "0123456789";

// The JIS X 0208 row and cell of a two-byte character; false when it has
// none (user-defined and out-of-range characters).
bool JisCodeOf(unsigned char lead, unsigned char trail, unsigned char* row, unsigned char* cell) {
  const bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  const bool trail_ok = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
  if (!lead_ok || !trail_ok) return false;
  int r = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2;
  int c = 0;
  if (trail < 0x9F) {
    r -= 1;
    c = trail - (trail > 0x7F ? 0x20 : 0x1F);
  } else {
    c = trail - 0x7E;
  }
  if (r < 0x21 || r > 0x7E || c < 0x21 || c > 0x7E) return false;
  *row = static_cast<unsigned char>(r);
  *cell = static_cast<unsigned char>(c);
  return true;
}

}  // namespace

std::string ShiftJisToIso2022Jp(std::string_view cp932) {
  static constexpr std::string_view kToJis = "\x1B$B";
  static constexpr std::string_view kToAscii = "\x1B(B";
  std::string out;
  bool two_byte_mode = false;
  ForEachCharacter(cp932, [&](std::string_view c) {
    if (c.size() == 2) {
      unsigned char row = 0;
      unsigned char cell = 0;
      if (!JisCodeOf(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]), &row, &cell)) return;
      if (!two_byte_mode) out += kToJis;
      two_byte_mode = true;
      out += static_cast<char>(row);
      out += static_cast<char>(cell);
      return;
    }
    if (two_byte_mode) out += kToAscii;
    two_byte_mode = false;
    out += c;
  });
  if (two_byte_mode) out += kToAscii;
  return out;
}

std::string PercentEscape(std::string_view bytes, bool keep_unreserved) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char byte : bytes) {
    const unsigned char b = static_cast<unsigned char>(byte);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                            b == '_' || b == '.' || b == '~';
    if (keep_unreserved && unreserved) {
      out += byte;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::optional<std::string> EncodeQueryValue(std::string_view value, EncodingClass encoding) {
  std::string text;
  switch (encoding) {
    case kPerCharacterFullWidth: text = FullWidthPerCharacter(value, false); break;
    case kKatakanaOnly: text = KatakanaOnly(FullWidthPerCharacter(value, true)); break;
    case kDigitsOnly: text = Keep(kernel::MapCp932(value, LCMAP_HALFWIDTH), kDigits); break;
    case kDialDigits: text = Keep(kernel::MapCp932(value, LCMAP_HALFWIDTH), "0123456789*#"); break;
    case kHalfWidth: text = kernel::MapCp932(value, LCMAP_HALFWIDTH); break;
    case kAtLeastTwoDigits: {
      // Written after a "00" in the work buffer: a value of fewer than two
      // characters keeps enough of that prefix to make two.
      text = kernel::MapCp932(value, LCMAP_HALFWIDTH);
      if (text.size() + 2 > kMaxValueBytes) return std::nullopt;
      text = std::string(2 - std::min<size_t>(CharacterCount(text), 2), '0') + text;
      break;
    }
  }
  if (text.size() > kMaxValueBytes) return std::nullopt;
  const bool keep_unreserved = encoding == kDigitsOnly || encoding == kHalfWidth || encoding == kAtLeastTwoDigits;
  return PercentEscape(ShiftJisToIso2022Jp(text), keep_unreserved);
}

}  // namespace tarkel_search
