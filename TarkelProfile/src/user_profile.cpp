/*
 * Binds each property of the user profile to one fixed element path and one text format. The
 * methods hold no logic: they pass the path and the value to the inherited file_, which loads the
 * file for a read and loads and saves it for a write. A getter and its setter must use the same
 * constant and the same type of access, or a stored value would not come back.
 */
#include "user_profile.h"

namespace tarkel_profile {
namespace {

// These paths are the file format: changing one makes values already stored under the old path
// unreachable. The leading slash is required, because SetValue drops the first character before it
// walks the steps.
constexpr char kCenterMark[] = "/ObjectCollection/DispSettings/CenterMark";
constexpr char kLGage[] = "/ObjectCollection/DispSettings/LGage";
constexpr char kDivision[] = "/ObjectCollection/DispSettings/Division";
constexpr char kPalette[] = "/ObjectCollection/DispSettings/Palette";
// The position is three separate elements saved by three separate puts, so a reader in between can
// see a new longitude with an old latitude.
constexpr char kLongitudeOfLastPosition[] = "/ObjectCollection/LastPosition/Longitude";
constexpr char kLatitudeOfLastPosition[] = "/ObjectCollection/LastPosition/Latitude";
constexpr char kRealScaleOfLastPosition[] = "/ObjectCollection/LastPosition/RealScale";
constexpr char kMainWindowCondition[] = "/ObjectCollection/General/MainWindow";
// The spelling is part of the stored element name, so it has to stay as it is.
constexpr char kControlerWindowCondition[] = "/ObjectCollection/General/ControlerWindow";
// Sits directly under the root, with no group element between.
constexpr char kSkin[] = "/ObjectCollection/Skin";

}  // namespace

HRESULT UserProfile::get_CenterMark(VARIANT_BOOL* pVal) { return file_.GetBool(kCenterMark, pVal); }
HRESULT UserProfile::put_CenterMark(VARIANT_BOOL newVal) { return file_.PutBool(kCenterMark, newVal); }
HRESULT UserProfile::get_LGage(VARIANT_BOOL* pVal) { return file_.GetBool(kLGage, pVal); }
HRESULT UserProfile::put_LGage(VARIANT_BOOL newVal) { return file_.PutBool(kLGage, newVal); }
HRESULT UserProfile::get_Division(VARIANT_BOOL* pVal) { return file_.GetBool(kDivision, pVal); }
HRESULT UserProfile::put_Division(VARIANT_BOOL newVal) { return file_.PutBool(kDivision, newVal); }
HRESULT UserProfile::get_Palette(BSTR* pVal) { return file_.GetText(kPalette, pVal); }
HRESULT UserProfile::put_Palette(BSTR newVal) { return file_.PutText(kPalette, newVal); }
// A missing or non-decimal element leaves *pVal as it was and still gives S_OK, so a caller can
// preset a default.
HRESULT UserProfile::get_LongitudeOfLastPosition(LONG* pVal) { return file_.GetLong(kLongitudeOfLastPosition, pVal); }
HRESULT UserProfile::put_LongitudeOfLastPosition(LONG newVal) {
  return file_.PutLong(kLongitudeOfLastPosition, newVal);
}
HRESULT UserProfile::get_LatitudeOfLastPosition(LONG* pVal) { return file_.GetLong(kLatitudeOfLastPosition, pVal); }
HRESULT UserProfile::put_LatitudeOfLastPosition(LONG newVal) { return file_.PutLong(kLatitudeOfLastPosition, newVal); }
HRESULT UserProfile::get_RealScaleOfLastPosition(LONG* pVal) { return file_.GetLong(kRealScaleOfLastPosition, pVal); }
HRESULT UserProfile::put_RealScaleOfLastPosition(LONG newVal) {
  return file_.PutLong(kRealScaleOfLastPosition, newVal);
}
// The window text is passed through as it is; its format is up to the caller.
HRESULT UserProfile::get_MainWindowCondition(BSTR* pVal) { return file_.GetText(kMainWindowCondition, pVal); }
HRESULT UserProfile::put_MainWindowCondition(BSTR newVal) { return file_.PutText(kMainWindowCondition, newVal); }
HRESULT UserProfile::get_ControlerWindowCondition(BSTR* pVal) { return file_.GetText(kControlerWindowCondition, pVal); }
HRESULT UserProfile::put_ControlerWindowCondition(BSTR newVal) {
  return file_.PutText(kControlerWindowCondition, newVal);
}
HRESULT UserProfile::get_Skin(BSTR* pVal) { return file_.GetText(kSkin, pVal); }
HRESULT UserProfile::put_Skin(BSTR newVal) { return file_.PutText(kSkin, newVal); }

}  // namespace tarkel_profile
