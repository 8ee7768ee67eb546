/*
 * Converts between UTF-8 and UTF-16, replacing what is malformed instead of stopping. Decoding
 * checks each sequence against the rule for its lead byte, and encoding checks each code point for
 * an unpaired surrogate, so both directions produce well-formed text and set `replaced` when they
 * had to substitute.
 */
#include "transcode.h"

#include <base/utf16.h>

#include <cstdint>

namespace kernel::detail {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate; the caller sees to that. U+20AC takes
// the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The shape of a well-formed sequence by its lead byte: the number of
// continuation bytes and the allowed range of the first one (which excludes
// overlong forms, surrogates and code points above U+10FFFF).
struct LeadRule {
  int continuation;
  uint8_t first_low;
  uint8_t first_high;
};

LeadRule RuleFor(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  // Must precede the E1 to EF test, which would also accept 0xED and let encoded surrogates
  // through.
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  // Stray continuation bytes, C0 and C1, and leads from F5 up can start no valid sequence.
  return {-1, 0, 0};
}

}  // namespace

Decoded DecodeUtf8(std::string_view bytes) {
  Decoded result;
  result.text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      result.text.push_back(lead);
      ++i;
      continue;
    }
    LeadRule rule = RuleFor(lead);
    if (rule.continuation < 0) {
      result.text.push_back(kReplacement);
      result.replaced = true;
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For E2 82 AC, `c` goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = lead & (0x3F >> rule.continuation);
    size_t used = 1;
    bool ok = true;
    for (int k = 0; k < rule.continuation; ++k, ++used) {
      if (i + used >= bytes.size()) {
        ok = false;
        break;
      }
      auto b = static_cast<uint8_t>(bytes[i + used]);
      uint8_t low = k == 0 ? rule.first_low : 0x80;
      uint8_t high = k == 0 ? rule.first_high : 0xBF;
      if (b < low || b > high) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (ok) {
      base::AppendCodePoint(result.text, c);
    } else {
      result.text.push_back(kReplacement);  // the maximal invalid subpart: bytes [i, i + used)
      result.replaced = true;
    }
    // The byte that broke a sequence is not counted in `used`, so it is read again as a new lead:
    // E2 82 41 gives one U+FFFD and then "A".
    i += used;
  }
  return result;
}

Encoded EncodeUtf8(std::u16string_view text) {
  Encoded result;
  // Three bytes per unit is the upper bound, since a surrogate pair takes two units but only four
  // bytes.
  result.bytes.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size();) {
    char32_t c = base::NextCodePoint(text, &i);
    if (base::IsSurrogate(c)) {
      c = kReplacement;
      result.replaced = true;
    }
    AppendUtf8(result.bytes, c);
  }
  return result;
}

}  // namespace kernel::detail
