/*
 * Converts identifiers between binary form and braced text, in narrow and UTF-16 strings. One
 * template parses both widths, and the wide formatter widens the narrow result. The global
 * functions wrap these with HRESULT or count results.
 */
#include <com/guid.h>

#include <cstdio>

namespace com {
namespace {

// Takes char32_t so a UTF-16 unit is compared whole: cut to a byte, U+0130 would pass for '0'.
int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Reads `digits` hex digits starting at text[pos].
template <class Char>
bool ReadHex(std::basic_string_view<Char> text, size_t pos, int digits, uint64_t* out) {
  // Each digit shifts the value by four bits: "1F" gives 1, then 0x1F. The caller ensures that the
  // range lies inside the text.
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(static_cast<char32_t>(text[pos + i]));
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

// The length is tested first, which keeps all the fixed positions in bounds.
template <class Char>
std::optional<GUID> Parse(std::basic_string_view<Char> t) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-')
    return std::nullopt;
  GUID g{};
  uint64_t v;
  if (!ReadHex(t, 1, 8, &v)) return std::nullopt;
  g.Data1 = static_cast<uint32_t>(v);
  if (!ReadHex(t, 10, 4, &v)) return std::nullopt;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(t, 15, 4, &v)) return std::nullopt;
  g.Data3 = static_cast<uint16_t>(v);
  // Data4 is read byte by byte in text order; the step from 22 to 25 jumps the dash at 24.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t, kBytePos[i], 2, &v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

}  // namespace

std::optional<GUID> ParseGuid(std::string_view text) { return Parse(text); }
std::optional<GUID> ParseGuid(std::u16string_view text) { return Parse(text); }

std::string FormatGuid(const GUID& g) {
  // The text takes 38 characters and a terminator, so 40 is enough.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::u16string FormatGuidW(const GUID& g) {
  std::string narrow = FormatGuid(g);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace com

// Null text succeeds with GUID_NULL, while malformed text fails and leaves *out unchanged.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (!out) return E_INVALIDARG;
  if (!text) {
    *out = GUID_NULL;
    return S_OK;
  }
  auto g = com::ParseGuid(std::u16string_view(text));
  if (!g) return CO_E_CLASSSTRING;
  *out = *g;
  return S_OK;
}

// Differs from CLSIDFromString only in reporting malformed text as E_INVALIDARG.
HRESULT IIDFromString(LPCOLESTR text, IID* out) {
  HRESULT hr = CLSIDFromString(text, out);
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

int StringFromGUID2(REFGUID g, LPOLESTR out, int capacity) {
  std::u16string s = com::FormatGuidW(g);
  // A capacity of 38 is refused and 39 accepted; nothing is written on refusal.
  if (!out || capacity < static_cast<int>(s.size()) + 1) return 0;
  s.copy(out, s.size());
  out[s.size()] = 0;
  return static_cast<int>(s.size()) + 1;
}
