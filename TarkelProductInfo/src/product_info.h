// The version strings and icons of the main program.
#pragma once

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <automation/dispatch.h>
#include <com/object.h>

#include <string>

namespace tarkel_product_info {

class ProductInfo : public com::Object<automation::DualImpl<IZORProductInfo>> {
 public:
  HRESULT FinalConstruct();
  HRESULT get_AppName(BSTR* pVal) override;
  HRESULT get_Description(BSTR* pVal) override;
  HRESULT get_Copyright(BSTR* pVal) override;
  // No icon images are installed yet: both give a null picture.
  HRESULT get_LargeIcon(IDispatch** pVal) override;
  HRESULT get_SmallIcon(IDispatch** pVal) override;
  HRESULT get_Version(BSTR* pVal) override;
  HRESULT get_Build(BSTR* pVal) override;

 private:
  std::u16string app_name_;
  std::u16string description_;
  std::u16string copyright_;
  std::u16string version_;
  std::u16string build_;
};

}  // namespace tarkel_product_info
