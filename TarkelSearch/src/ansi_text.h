// Texts of the search object are kept in code page 932, as the search
// service takes them; a character the code page cannot hold becomes "?".
#pragma once

#include <automation/bstr.h>

#include <string>

namespace tarkel_search {

std::string ToAnsi(BSTR text);
std::string ToAnsi(std::u16string_view text);
// A new BSTR for the caller.
HRESULT ToBstr(const std::string& ansi, BSTR* out);

}  // namespace tarkel_search
