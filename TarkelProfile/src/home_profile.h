// The home profile: the home position and scale in ZDcommon.xml. Its reads
// start from 0, so a missing value reads as 0.
#pragma once

#include "profile_base.h"

#include <TarkelProfile/TarkelProfile.h>
#include <com/object.h>

namespace tarkel_profile {

class HomeProfile : public com::Object<ProfileImpl<IZORHomeProfile>> {
 public:
  HRESULT get_Longitude(LONG* pVal) override;
  HRESULT put_Longitude(LONG newVal) override;
  HRESULT get_Latitude(LONG* pVal) override;
  HRESULT put_Latitude(LONG newVal) override;
  HRESULT get_RealScale(LONG* pVal) override;
  HRESULT put_RealScale(LONG newVal) override;

 private:
  HRESULT GetFromZero(const char* element, LONG* out) const;
};

}  // namespace tarkel_profile
