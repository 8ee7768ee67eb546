// The install root and its program and defaults folders.
#pragma once

#include "folders.h"

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <automation/dispatch.h>
#include <com/object.h>

namespace tarkel_product_info {

class ProductFolder : public com::Object<automation::DualImpl<IZORProductFolder>> {
 public:
  HRESULT FinalConstruct();
  HRESULT get_BaseFolder(BSTR* pVal) override;
  HRESULT get_SystemFolder(BSTR* pVal) override;
  HRESULT get_DefaultsFolder(BSTR* pVal) override;

 private:
  ProductFolders folders_;
};

}  // namespace tarkel_product_info
