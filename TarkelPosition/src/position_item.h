// One place: position, real scale, title and image file. A plain store:
// nothing is validated or converted.
#pragma once

#include <TarkelPosition/TarkelPosition.h>
#include <automation/dispatch.h>
#include <com/object.h>

#include <string>

namespace tarkel_position {

class PositionItem : public com::Object<automation::DualImpl<IPositionItem>> {
 public:
  HRESULT get_Longitude(LONG* pVal) override;
  HRESULT put_Longitude(LONG newVal) override;
  HRESULT get_Latitude(LONG* pVal) override;
  HRESULT put_Latitude(LONG newVal) override;
  HRESULT get_RealScale(LONG* pVal) override;
  HRESULT put_RealScale(LONG newVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT put_Title(BSTR newVal) override;
  HRESULT get_ImageFile(BSTR* pVal) override;
  HRESULT put_ImageFile(BSTR newVal) override;

 private:
  LONG longitude_ = 0;
  LONG latitude_ = 0;
  LONG real_scale_ = 0;
  std::u16string title_;
  std::u16string image_file_;
};

}  // namespace tarkel_position
