/*
 * Converts between the text of one XML element and a VARIANT_BOOL, LONG or BSTR. PutPath comes
 * first, as it sets the path that the other calls test through bound(). Reads then go through
 * ReadProfileValue and writes through Put to WriteProfileValues. No value is cached, so a read
 * sees what the file holds at that moment, and two puts mean two loads and two saves.
 */
#include "profile_base.h"

#include <automation/bstr.h>
#include <com/guarded.h>
#include <kernel/codepage.h>

#include <charconv>

namespace tarkel_profile {
namespace {

// The whole text must be the number: "-12" gives -12, while "12px", " 7" and "2147483648" give
// nullopt.
std::optional<LONG> ParseLong(const std::u16string& text) {
  std::string digits = kernel::Utf16ToUtf8Lossy(text);
  const char* begin = digits.data();
  const char* end = begin + digits.size();
  // from_chars accepts a leading minus but no plus, so the plus is skipped here; without the digit
  // test "+-5" would be read as -5.
  if (end - begin > 1 && begin[0] == '+' && begin[1] >= '0' && begin[1] <= '9') ++begin;  // "+5", never "+-5"
  LONG value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace

HRESULT ProfileFile::GetPath(BSTR* out) const {
  if (!out) return E_POINTER;
  return automation::CopyTextOut(path_text_, out, E_FAIL);
}

HRESULT ProfileFile::PutPath(BSTR path) {
  return com::Guarded([&] {
    // Kept even when no file can be bound, so GetPath still returns the text that was given.
    path_text_ = automation::BstrView(path);
    // A name that is no file name (NUL inside, unpaired surrogates) binds no file.
    auto name = kernel::Utf16ToUtf8(path_text_);
    // A C string ends at the first NUL, so "a.xml", NUL, "b" would otherwise open "a.xml".
    path_ = name && name->find('\0') == std::string::npos ? *name : std::string();
    return S_OK;
  });
}

HRESULT ProfileFile::GetBool(const char* element, VARIANT_BOOL* out) const {
  if (!out) return E_POINTER;
  return com::Guarded([&] {
    if (!bound()) return S_OK;
    // The match is exact: "TRUE" and "1" both read as 0.
    if (auto text = ReadProfileValue(path_, element)) *out = *text == u"true" ? 1 : 0;
    return S_OK;
  });
}

HRESULT ProfileFile::GetLong(const char* element, LONG* out) const {
  if (!out) return E_POINTER;
  return com::Guarded([&] {
    if (!bound()) return S_OK;
    if (auto text = ReadProfileValue(path_, element)) {
      if (auto value = ParseLong(*text)) *out = *value;
    }
    return S_OK;
  });
}

HRESULT ProfileFile::GetText(const char* element, BSTR* out) const {
  if (!out) return E_POINTER;
  return com::Guarded([&] {
    if (!bound()) return S_OK;
    // With no such element *out stays untouched, so the caller must initialise it before freeing
    // it.
    if (auto text = ReadProfileValue(path_, element)) return automation::CopyTextOut(*text, out, E_FAIL);
    return S_OK;
  });
}

HRESULT ProfileFile::PutBool(const char* element, VARIANT_BOOL value) const {
  // Any nonzero value counts as true, so both VARIANT_TRUE (-1) and 1 are stored as "true" and
  // read back as 1.
  return Put(element, value ? u"true" : u"false");
}

HRESULT ProfileFile::PutLong(const char* element, LONG value) const {
  std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening each char gives valid UTF-16.
  return Put(element, std::u16string(digits.begin(), digits.end()));
}

HRESULT ProfileFile::PutText(const char* element, BSTR value) const {
  // This guard covers the copy of the caller's text, which is made before the one in Put begins.
  return com::Guarded([&] { return Put(element, std::u16string(automation::BstrView(value))); });
}

HRESULT ProfileFile::Put(const char* element, std::u16string text) const {
  if (!bound()) return E_FAIL;
  return com::Guarded([&] {
    const ProfileValue values[] = {{element, std::move(text)}};
    return WriteProfileValues(path_, values);
  });
}

}  // namespace tarkel_profile
