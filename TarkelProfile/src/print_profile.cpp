/*
 * Maps the print settings to elements under PrintSettings, one element for each property. Numbers
 * go through GetLong and PutLong of the file_ member, header and footer texts through GetText and
 * PutText. Nothing is cached or checked here, so null pointers, missing elements and failures are
 * answered by file_, and its result is returned unchanged. Each put is a separate call, so
 * changing several settings is not one combined save.
 */
#include "print_profile.h"

namespace tarkel_profile {
namespace {

// These paths are the stored format: changing one makes values already saved under the old name
// unreachable. Each is shared by a getter and its setter, so the two cannot drift apart.
constexpr char kPaperSize[] = "/ObjectCollection/PrintSettings/PaperSize";
constexpr char kOrientation[] = "/ObjectCollection/PrintSettings/Orientation";
constexpr char kPrintQualityIndex[] = "/ObjectCollection/PrintSettings/PrintQualityIndex";
constexpr char kMarginLeft[] = "/ObjectCollection/PrintSettings/MarginLeft";
// The property is spelled "Mergin", the element "Margin".
constexpr char kMerginRight[] = "/ObjectCollection/PrintSettings/MarginRight";
constexpr char kMarginTop[] = "/ObjectCollection/PrintSettings/MarginTop";
constexpr char kMarginBottom[] = "/ObjectCollection/PrintSettings/MarginBottom";
constexpr char kHeaderLeft[] = "/ObjectCollection/PrintSettings/HeaderLeft";
constexpr char kHeaderCenter[] = "/ObjectCollection/PrintSettings/HeaderCenter";
constexpr char kHeaderRight[] = "/ObjectCollection/PrintSettings/HeaderRight";
constexpr char kFooterLeft[] = "/ObjectCollection/PrintSettings/FooterLeft";
constexpr char kFooterCenter[] = "/ObjectCollection/PrintSettings/FooterCenter";
constexpr char kFooterRight[] = "/ObjectCollection/PrintSettings/FooterRight";

}  // namespace

// Unlike HomeProfile, the number getters put no 0 into the output first, so a missing element is
// left entirely to GetLong.
HRESULT PrintProfile::get_PaperSize(LONG* pVal) { return file_.GetLong(kPaperSize, pVal); }
// The number is handed on as given; this class sets no range for it.
HRESULT PrintProfile::put_PaperSize(LONG newVal) { return file_.PutLong(kPaperSize, newVal); }
HRESULT PrintProfile::get_Orientation(LONG* pVal) { return file_.GetLong(kOrientation, pVal); }
HRESULT PrintProfile::put_Orientation(LONG newVal) { return file_.PutLong(kOrientation, newVal); }
HRESULT PrintProfile::get_PrintQualityIndex(LONG* pVal) { return file_.GetLong(kPrintQualityIndex, pVal); }
HRESULT PrintProfile::put_PrintQualityIndex(LONG newVal) { return file_.PutLong(kPrintQualityIndex, newVal); }
HRESULT PrintProfile::get_MarginLeft(LONG* pVal) { return file_.GetLong(kMarginLeft, pVal); }
HRESULT PrintProfile::put_MarginLeft(LONG newVal) { return file_.PutLong(kMarginLeft, newVal); }
// Keeps the spelling of the interface, which an override must match exactly, while the constant
// leads to the element MarginRight.
HRESULT PrintProfile::get_MerginRight(LONG* pVal) { return file_.GetLong(kMerginRight, pVal); }
HRESULT PrintProfile::put_MerginRight(LONG newVal) { return file_.PutLong(kMerginRight, newVal); }
HRESULT PrintProfile::get_MarginTop(LONG* pVal) { return file_.GetLong(kMarginTop, pVal); }
HRESULT PrintProfile::put_MarginTop(LONG newVal) { return file_.PutLong(kMarginTop, newVal); }
HRESULT PrintProfile::get_MarginBottom(LONG* pVal) { return file_.GetLong(kMarginBottom, pVal); }
HRESULT PrintProfile::put_MarginBottom(LONG newVal) { return file_.PutLong(kMarginBottom, newVal); }
// From here on the values are strings, so the text calls of file_ take over from the number calls.
HRESULT PrintProfile::get_HeaderLeft(BSTR* pVal) { return file_.GetText(kHeaderLeft, pVal); }
// The string stays with the caller: it is passed on and not freed here, as for the other text
// setters below.
HRESULT PrintProfile::put_HeaderLeft(BSTR newVal) { return file_.PutText(kHeaderLeft, newVal); }
HRESULT PrintProfile::get_HeaderCenter(BSTR* pVal) { return file_.GetText(kHeaderCenter, pVal); }
HRESULT PrintProfile::put_HeaderCenter(BSTR newVal) { return file_.PutText(kHeaderCenter, newVal); }
HRESULT PrintProfile::get_HeaderRight(BSTR* pVal) { return file_.GetText(kHeaderRight, pVal); }
HRESULT PrintProfile::put_HeaderRight(BSTR newVal) { return file_.PutText(kHeaderRight, newVal); }
HRESULT PrintProfile::get_FooterLeft(BSTR* pVal) { return file_.GetText(kFooterLeft, pVal); }
HRESULT PrintProfile::put_FooterLeft(BSTR newVal) { return file_.PutText(kFooterLeft, newVal); }
HRESULT PrintProfile::get_FooterCenter(BSTR* pVal) { return file_.GetText(kFooterCenter, pVal); }
HRESULT PrintProfile::put_FooterCenter(BSTR newVal) { return file_.PutText(kFooterCenter, newVal); }
HRESULT PrintProfile::get_FooterRight(BSTR* pVal) { return file_.GetText(kFooterRight, pVal); }
HRESULT PrintProfile::put_FooterRight(BSTR newVal) { return file_.PutText(kFooterRight, newVal); }

}  // namespace tarkel_profile
