// The user profile: display settings, last position, window placements and skin
// name in ZenNet.xml.
#pragma once

#include "profile_base.h"

#include <TarkelProfile/TarkelProfile.h>
#include <com/object.h>

namespace tarkel_profile {

// Exposes the settings, last position, window texts and skin as COM properties over one bound
// file. FilePath comes from ProfileImpl and must be set first: until then getters return S_OK
// without changing the output, and setters return E_FAIL.
class UserProfile : public com::Object<ProfileImpl<IZORUserProfile>> {
 public:
  HRESULT get_CenterMark(VARIANT_BOOL* pVal) override;
  HRESULT put_CenterMark(VARIANT_BOOL newVal) override;
  HRESULT get_LGage(VARIANT_BOOL* pVal) override;
  HRESULT put_LGage(VARIANT_BOOL newVal) override;
  HRESULT get_Division(VARIANT_BOOL* pVal) override;
  HRESULT put_Division(VARIANT_BOOL newVal) override;
  // Text getters can leave the output unset, so pass a BSTR initialised to null.
  HRESULT get_Palette(BSTR* pVal) override;
  HRESULT put_Palette(BSTR newVal) override;
  HRESULT get_LongitudeOfLastPosition(LONG* pVal) override;
  HRESULT put_LongitudeOfLastPosition(LONG newVal) override;
  HRESULT get_LatitudeOfLastPosition(LONG* pVal) override;
  HRESULT put_LatitudeOfLastPosition(LONG newVal) override;
  // Kept as a whole number; a fraction such as "1.5" in the file is ignored on reading.
  HRESULT get_RealScaleOfLastPosition(LONG* pVal) override;
  HRESULT put_RealScaleOfLastPosition(LONG newVal) override;
  HRESULT get_MainWindowCondition(BSTR* pVal) override;
  HRESULT put_MainWindowCondition(BSTR newVal) override;
  HRESULT get_ControlerWindowCondition(BSTR* pVal) override;
  HRESULT put_ControlerWindowCondition(BSTR newVal) override;
  HRESULT get_Skin(BSTR* pVal) override;
  HRESULT put_Skin(BSTR newVal) override;
};

}  // namespace tarkel_profile
