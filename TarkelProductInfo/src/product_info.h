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
  // The program's icon, a new picture at each call (32 and 16 pixels), read
  // from the icon file beside the program; null when there is none.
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
  std::string icon_file_;  // empty without an install root
};

// A program's icon is the ".ico" file named like the program, beside it.
inline constexpr char kIconFileExtension[] = ".ico";

}  // namespace tarkel_product_info
