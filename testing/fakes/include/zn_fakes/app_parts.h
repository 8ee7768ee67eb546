// Small stand-ins for the frame's parts that the tests of the map windows and
// printing hand the frame, and the creation of a registered component by its
// programmatic identifier.
#pragma once

#include <interfaces/login.h>

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/activation.h>
#include <com/object.h>
#include <zn_fakes/interface_stubs.h>

#include <string>
#include <utility>

namespace zn_fakes {

// A login that has completed: a map window goes online when its engine is
// built.
class CompletedLogin : public com::Object<automation::DualImpl<IZELRivurudev>> {
 public:
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_TempKey(BSTR* pVal) override { return automation::CopyTextOut(u"", pVal); }
};

// The user's folders a test names: the data folder (the map's disk cache)
// and the palettes folder.
class UserFolders : public com::Object<IZORUserFolderStub> {
 public:
  UserFolders(std::u16string data, std::u16string palettes = {})
      : data_(std::move(data)), palettes_(std::move(palettes)) {}
  HRESULT get_DataFolder(BSTR* pVal) override { return automation::CopyTextOut(data_, pVal); }
  HRESULT get_PalettesFolder(BSTR* pVal) override { return automation::CopyTextOut(palettes_, pVal); }

 private:
  std::u16string data_;
  std::u16string palettes_;
};

// The component registered under `progid`; null when it cannot be made.
inline com::ComPtr<IUnknown> CreateByProgId(const char16_t* progid) {
  CLSID clsid{};
  com::ComPtr<IUnknown> object;
  if (CLSIDFromProgID(progid, &clsid) == S_OK) com::CreateInstance(clsid, &object);
  return object;
}

}  // namespace zn_fakes
