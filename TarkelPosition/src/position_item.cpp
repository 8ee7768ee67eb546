#include "position_item.h"

#include <automation/bstr.h>
#include <com/guarded.h>

namespace tarkel_position {
namespace {

HRESULT GetLong(LONG value, LONG* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT GetText(const std::u16string& value, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutText(BSTR value, std::u16string* field) {
  return com::Guarded([&] {
    field->assign(value ? value : u"", SysStringLen(value));
    return S_OK;
  });
}

}  // namespace

HRESULT PositionItem::get_Longitude(LONG* pVal) { return GetLong(longitude_, pVal); }
HRESULT PositionItem::put_Longitude(LONG newVal) {
  longitude_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_Latitude(LONG* pVal) { return GetLong(latitude_, pVal); }
HRESULT PositionItem::put_Latitude(LONG newVal) {
  latitude_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_RealScale(LONG* pVal) { return GetLong(real_scale_, pVal); }
HRESULT PositionItem::put_RealScale(LONG newVal) {
  real_scale_ = newVal;
  return S_OK;
}
HRESULT PositionItem::get_Title(BSTR* pVal) { return GetText(title_, pVal); }
HRESULT PositionItem::put_Title(BSTR newVal) { return PutText(newVal, &title_); }
HRESULT PositionItem::get_ImageFile(BSTR* pVal) { return GetText(image_file_, pVal); }
HRESULT PositionItem::put_ImageFile(BSTR newVal) { return PutText(newVal, &image_file_); }

}  // namespace tarkel_position
