// The maker's shared component folders under the common files folder.
#pragma once

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <automation/dispatch.h>
#include <com/object.h>

#include <string>

namespace tarkel_product_info {

// Keeps the paths as UTF-8 and converts them at each get, so every successful call hands out a new
// BSTR that the caller frees.
class SharedFolder : public com::Object<automation::DualImpl<IZORSharedFolder>> {
 public:
  HRESULT FinalConstruct();
  HRESULT get_BaseFolder(BSTR* pVal) override;
  HRESULT get_GeodeckFolder(BSTR* pVal) override;
  HRESULT get_GeneralFolder(BSTR* pVal) override;
  HRESULT get_FenricFolder(BSTR* pVal) override;

 private:
  // These four are either all set or all empty, since FinalConstruct returns before the first
  // assignment when common files is unknown.
  std::string base_;
  std::string geodeck_;
  std::string general_;
  std::string fenric_;
};

}  // namespace tarkel_product_info
