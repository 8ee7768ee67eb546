// How one value goes into a search query: a width conversion, a filter of
// the characters the field takes, Shift-JIS to ISO-2022-JP, and percent
// escaping, each chosen by the field's encoding class.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_search {

enum EncodingClass : int {
  kPerCharacterFullWidth = 0,  // names and addresses
  kKatakanaOnly = 0x01,        // readings
  kDigitsOnly = 0x02,          // postal codes
  kDialDigits = 0x04,          // telephone numbers: digits, "*" and "#"
  kHalfWidth = 0x08,           // genre codes
  kAtLeastTwoDigits = 0x10,    // prefecture codes, "00" in front when short
};

// The largest converted value the query takes, in bytes of code page 932.
inline constexpr size_t kMaxValueBytes = 259;

// `value` is code page 932 text. nullopt when the converted value is longer
// than kMaxValueBytes.
std::optional<std::string> EncodeQueryValue(std::string_view value, EncodingClass encoding);

// Each two-byte character as its JIS X 0208 code, between ESC "$B" and
// ESC "(B"; single bytes as they are. A character with no JIS X 0208 code is
// left out.
std::string ShiftJisToIso2022Jp(std::string_view cp932);

// "%" and two upper-case hex digits for every byte, or for every byte but
// the unreserved ones (letters, digits, "-", "_", ".", "~").
std::string PercentEscape(std::string_view bytes, bool keep_unreserved);

}  // namespace tarkel_search
