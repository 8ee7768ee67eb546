#include "key_profile.h"

#include "credentials.h"

#include <automation/bstr.h>
#include <com/guarded.h>

namespace tarkel_profile {

HRESULT KeyProfile::GetHalf(std::u16string Credentials::*half, BSTR* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!file_.bound()) return S_OK;
  return com::Guarded([&] {
    StoredCredentials stored = ReadCredentials(file_.path());
    const std::u16string& text = stored.pair.*half;
    if (!stored.found || text.empty()) return S_OK;
    return automation::CopyTextOut(text, out, E_FAIL);
  });
}

HRESULT KeyProfile::PutHalf(std::u16string Credentials::*half, std::u16string value) const {
  if (!file_.bound()) return E_FAIL;
  // Reading migrates a legacy plain-text pair first.
  StoredCredentials stored = ReadCredentials(file_.path());
  Credentials pair = stored.found ? stored.pair : Credentials{};
  pair.*half = std::move(value);
  if (!stored.migration_failed) return StoreCredentials(file_.path(), pair);
  // A legacy pair the record cannot hold (a ":" in the key, a double-byte
  // character) stays in the plain elements: the new pair replaces it in one
  // save that empties them, with the legacy other half where the record can
  // hold it and without it where it cannot.
  if (!CanStoreCredentials(pair)) {
    Credentials alone;
    alone.*half = std::move(pair.*half);
    pair = std::move(alone);
  }
  return StoreCredentials(file_.path(), pair, LegacyElements::kEmpty);
}

HRESULT KeyProfile::get_Key(BSTR* pVal) { return GetHalf(&Credentials::key, pVal); }

HRESULT KeyProfile::put_Key(BSTR newVal) {
  std::u16string_view key = automation::BstrView(newVal);
  if (key.find(u':') != std::u16string_view::npos) return E_INVALIDARG;  // it would split the record
  return com::Guarded([&] { return PutHalf(&Credentials::key, std::u16string(key)); });
}

HRESULT KeyProfile::get_Password(BSTR* pVal) { return GetHalf(&Credentials::password, pVal); }

HRESULT KeyProfile::put_Password(BSTR newVal) {
  return com::Guarded([&] {
    std::optional<std::u16string> password = NormalisePassword(automation::BstrView(newVal));
    if (!password) return E_INVALIDARG;
    return PutHalf(&Credentials::password, std::move(*password));
  });
}

}  // namespace tarkel_profile
