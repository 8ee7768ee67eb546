/*
 * Stores the numbers as given and the texts as counted UTF-16 strings, with both text setters
 * going through PutText.
 */
#include "position_item.h"

#include <automation/bstr.h>
#include <com/guarded.h>
#include <com/out_param.h>

namespace tarkel_position {
namespace {

HRESULT PutText(BSTR value, std::u16string* field) {
  return com::Guarded([&] {
    // The length comes from the BSTR's own prefix, not from a search for a terminator, so a text
    // of a, zero, b is stored with all three characters. A null BSTR has length 0, and the empty
    // literal then gives assign a valid pointer to read from.
    field->assign(value ? value : u"", SysStringLen(value));
    return S_OK;
  });
}

}  // namespace

HRESULT PositionItem::get_Longitude(LONG* pVal) { return com::CopyOut(longitude_, pVal); }
HRESULT PositionItem::put_Longitude(LONG newVal) {
  longitude_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_Latitude(LONG* pVal) { return com::CopyOut(latitude_, pVal); }
HRESULT PositionItem::put_Latitude(LONG newVal) {
  latitude_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_RealScale(LONG* pVal) { return com::CopyOut(real_scale_, pVal); }
HRESULT PositionItem::put_RealScale(LONG newVal) {
  real_scale_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_Title(BSTR* pVal) { return automation::CopyTextOut(title_, pVal); }
HRESULT PositionItem::put_Title(BSTR newVal) { return PutText(newVal, &title_); }
HRESULT PositionItem::get_ImageFile(BSTR* pVal) { return automation::CopyTextOut(image_file_, pVal); }
HRESULT PositionItem::put_ImageFile(BSTR newVal) { return PutText(newVal, &image_file_); }

}  // namespace tarkel_position
