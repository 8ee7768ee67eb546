// The registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of
// identifiers, and a hash so they can key unordered containers.
#pragma once

#include <base/guid.h>
#include <base/hresult.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace com {

// Parses "{8-4-4-4-12}" hex text (braces required, case-insensitive digits).
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuid(std::u16string_view text);

// Formats as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string FormatGuid(const GUID& g);
std::u16string FormatGuidW(const GUID& g);

struct GuidHash {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

}  // namespace com

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);
// Writes the braced form (39 characters with the terminator); returns the count or 0.
int StringFromGUID2(REFGUID g, LPOLESTR out, int capacity);
