/*
 * Carries the print settings between PrintSettings and the profile's COM properties, and converts
 * margins between whole millimetres and the hundredths a job uses. Two tables of member pointers
 * pair each setting with its getter and setter, and Load and Save walk the same rows, so a
 * property added to a table is both read and written. A stored 0 stays 0 here; the 25 mm default
 * is applied only when JobMargins is asked.
 */
#include "print_settings.h"

#include <automation/bstr.h>

namespace tarkel_print {
namespace {

using TextGetter = HRESULT (IZORPrnProfile::*)(BSTR*);
using TextSetter = HRESULT (IZORPrnProfile::*)(BSTR);
using NumberGetter = HRESULT (IZORPrnProfile::*)(LONG*);
using NumberSetter = HRESULT (IZORPrnProfile::*)(LONG);

// `text` is the index into PrintSettings::texts, so the order of the rows doesn't matter.
struct TextProperty {
  PrintText text;
  TextGetter get;
  TextSetter put;
};
constexpr TextProperty kTextProperties[] = {
    {kHeaderLeft, &IZORPrnProfile::get_HeaderLeft, &IZORPrnProfile::put_HeaderLeft},
    {kHeaderCenter, &IZORPrnProfile::get_HeaderCenter, &IZORPrnProfile::put_HeaderCenter},
    {kHeaderRight, &IZORPrnProfile::get_HeaderRight, &IZORPrnProfile::put_HeaderRight},
    {kFooterLeft, &IZORPrnProfile::get_FooterLeft, &IZORPrnProfile::put_FooterLeft},
    {kFooterCenter, &IZORPrnProfile::get_FooterCenter, &IZORPrnProfile::put_FooterCenter},
    {kFooterRight, &IZORPrnProfile::get_FooterRight, &IZORPrnProfile::put_FooterRight},
};

struct MarginProperty {
  int PrintSettings::*setting;
  NumberGetter get;
  NumberSetter put;
};
constexpr MarginProperty kMarginProperties[] = {
    {&PrintSettings::margin_left, &IZORPrnProfile::get_MarginLeft, &IZORPrnProfile::put_MarginLeft},
    {&PrintSettings::margin_right, &IZORPrnProfile::get_MerginRight, &IZORPrnProfile::put_MerginRight},
    {&PrintSettings::margin_top, &IZORPrnProfile::get_MarginTop, &IZORPrnProfile::put_MarginTop},
    {&PrintSettings::margin_bottom, &IZORPrnProfile::get_MarginBottom, &IZORPrnProfile::put_MarginBottom},
};

// 30 gives 3000; 0 and negative values give 2500.
int JobMargin(int mm) { return mm > 0 ? mm * 100 : 2500; }

}  // namespace

void PrintSettings::Load(IZORPrnProfile* profile) {
  if (profile == nullptr) return;
  for (const MarginProperty& margin : kMarginProperties) {
    LONG value = 0;
    // The getter writes to a local, so a failed call can't disturb the setting. Only S_OK counts,
    // not other success codes.
    if ((profile->*margin.get)(&value) == S_OK) this->*margin.setting = value;
  }
  for (const TextProperty& property : kTextProperties) {
    automation::Bstr value;
    if ((profile->*property.get)(value.ReleaseAndGetAddressOf()) == S_OK) texts[property.text] = value.View();
  }
}

void PrintSettings::Save(IZORPrnProfile* profile) const {
  if (profile == nullptr) return;
  // The results are ignored, so one property that fails to save doesn't stop the others.
  for (const MarginProperty& margin : kMarginProperties) (profile->*margin.put)(this->*margin.setting);
  // The temporary Bstr lives until the end of the full expression, long enough for the put call.
  for (const TextProperty& property : kTextProperties)
    (profile->*property.put)(automation::Bstr(texts[property.text]).Get());
}

Margins PrintSettings::JobMargins() const {
  return Margins{JobMargin(margin_left), JobMargin(margin_right), JobMargin(margin_top), JobMargin(margin_bottom)};
}

// Integer division drops the fraction: 2550 becomes 25, which JobMargins turns back into 2500.
void PrintSettings::TakeMargins(const Margins& margins) {
  margin_left = margins.left / 100;
  margin_right = margins.right / 100;
  margin_top = margins.top / 100;
  margin_bottom = margins.bottom / 100;
}

}  // namespace tarkel_print
