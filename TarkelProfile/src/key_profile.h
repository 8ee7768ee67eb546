// The key profile: the service access key and password, stored scrambled in
// ZDkey.xml, which only its owner may read.
#pragma once

#include "credentials.h"
#include "profile_base.h"

#include <TarkelProfile/TarkelProfile.h>
#include <com/object.h>

namespace tarkel_profile {

class KeyProfile : public com::Object<ProfileImpl<IZORKeyProfile>> {
 public:
  HRESULT get_Key(BSTR* pVal) override;
  HRESULT put_Key(BSTR newVal) override;
  HRESULT get_Password(BSTR* pVal) override;
  HRESULT put_Password(BSTR newVal) override;

 private:
  // One half of the stored pair, or an empty string.
  HRESULT GetHalf(std::u16string Credentials::*half, BSTR* out) const;
  // Stores `value` as one half, with the other half as it is stored now.
  // May throw std::bad_alloc.
  HRESULT PutHalf(std::u16string Credentials::*half, std::u16string value) const;
};

}  // namespace tarkel_profile
