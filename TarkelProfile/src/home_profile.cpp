/*
 * Maps three whole-number properties to elements under HomePosition. Reads go through GetFromZero,
 * while writes go straight to the shared file_ member, one element for each call.
 */
#include "home_profile.h"

namespace tarkel_profile {
namespace {

constexpr char kLongitude[] = "/HomePosition/Longitude";
constexpr char kLatitude[] = "/HomePosition/Latitude";
constexpr char kRealScale[] = "/HomePosition/RealScale";

}  // namespace

// The null check has to come first, because the output is written before the file is consulted.
HRESULT HomeProfile::GetFromZero(const char* element, LONG* out) const {
  if (!out) return E_POINTER;
  *out = 0;
  return file_.GetLong(element, out);
}

HRESULT HomeProfile::get_Longitude(LONG* pVal) { return GetFromZero(kLongitude, pVal); }
HRESULT HomeProfile::put_Longitude(LONG newVal) { return file_.PutLong(kLongitude, newVal); }
HRESULT HomeProfile::get_Latitude(LONG* pVal) { return GetFromZero(kLatitude, pVal); }
HRESULT HomeProfile::put_Latitude(LONG newVal) { return file_.PutLong(kLatitude, newVal); }
HRESULT HomeProfile::get_RealScale(LONG* pVal) { return GetFromZero(kRealScale, pVal); }
HRESULT HomeProfile::put_RealScale(LONG newVal) { return file_.PutLong(kRealScale, newVal); }

}  // namespace tarkel_profile
