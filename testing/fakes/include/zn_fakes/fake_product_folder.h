// A product folder object whose every folder is one path the test sets, as the
// frame's product folder gives a component its installation's folders.
#pragma once

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <interfaces/product_info.h>

#include <string>

namespace zn_fakes {

class FakeProductFolder : public com::Object<automation::DualImpl<IZORProductFolder>> {
 public:
  std::string folder;  // UTF-8

  HRESULT get_BaseFolder(BSTR* pVal) override { return Give(pVal); }
  HRESULT get_SystemFolder(BSTR* pVal) override { return Give(pVal); }
  HRESULT get_DefaultsFolder(BSTR* pVal) override { return Give(pVal); }

 private:
  HRESULT Give(BSTR* pVal) {
    *pVal = automation::Bstr::FromUtf8(folder).Detach();
    return S_OK;
  }
};

}  // namespace zn_fakes
