// What every profile class shares: the bound file path (its only state) and
// the typed access to one element of that file.
#pragma once

#include "profile_file.h"

#include <automation/dispatch.h>

#include <string>

namespace tarkel_profile {

// Reads leave the caller's value unless the file loads and holds the element;
// they answer S_OK either way. Writes answer E_FAIL with no file bound.
class ProfileFile {
 public:
  HRESULT GetPath(BSTR* out) const;
  HRESULT PutPath(BSTR path);

  // 1 for the text "true", 0 for any other text.
  HRESULT GetBool(const char* element, VARIANT_BOOL* out) const;
  // Decimal text (an optional sign, digits, within 32 bits); other text,
  // empty text included, leaves the value.
  HRESULT GetLong(const char* element, LONG* out) const;
  HRESULT GetText(const char* element, BSTR* out) const;

  HRESULT PutBool(const char* element, VARIANT_BOOL value) const;
  HRESULT PutLong(const char* element, LONG value) const;
  HRESULT PutText(const char* element, BSTR value) const;

  bool bound() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  HRESULT Put(const char* element, std::u16string text) const;

  std::u16string path_text_;
  std::string path_;  // the same, as a file name; empty when it cannot be one
};

// Implements FilePath for a profile interface I.
template <class I>
class ProfileImpl : public automation::DualImpl<I> {
 public:
  HRESULT get_FilePath(BSTR* pVal) override { return file_.GetPath(pVal); }
  HRESULT put_FilePath(BSTR newVal) override { return file_.PutPath(newVal); }

 protected:
  ProfileFile file_;
};

}  // namespace tarkel_profile
