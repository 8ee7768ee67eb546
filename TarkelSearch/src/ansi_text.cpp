/*
 * Converts text between UTF-16 and code page 932, each way filling a buffer of the largest
 * possible size and cutting it to what was written.
 */
#include "ansi_text.h"

#include <kernel/codepage.h>

#include <limits>

namespace tarkel_search {

std::string ToAnsi(BSTR text) { return ToAnsi(automation::BstrView(text)); }

std::string ToAnsi(std::u16string_view wide) {
  // Half of INT_MAX is the limit because count * 2 below must still fit in an int.
  if (wide.empty() || wide.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 2)) return std::string();
  const int count = static_cast<int>(wide.size());
  std::string out(static_cast<size_t>(count) * 2, '\0');
  const int written = WideCharToMultiByte(932, 0, wide.data(), count, out.data(), count * 2, nullptr, nullptr);
  out.resize(static_cast<size_t>(written));
  return out;
}

HRESULT ToBstr(const std::string& ansi, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  std::u16string wide(ansi.size(), u'\0');
  const int count = ansi.empty() ? 0
                                 : MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                                       static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(count));
  *out = automation::Bstr(wide).Detach();
  // A null BSTR stands for empty text, so it means lack of memory only when there was text.
  return *out != nullptr || wide.empty() ? S_OK : E_OUTOFMEMORY;
}

}  // namespace tarkel_search
