// The print profile: page setup and header and footer texts in ZenNet.xml,
// beside the user profile's settings.
#pragma once

#include "profile_base.h"

#include <TarkelProfile/TarkelProfile.h>
#include <com/object.h>

namespace tarkel_profile {

// Exposes page setup and header and footer texts as COM properties, on top of the FilePath
// property and the ProfileFile that ProfileImpl supplies. The class adds no field of its own, so
// the path set through put_FilePath is the profile state an instance carries, and it has to be set
// before the properties can reach a file.
class PrintProfile : public com::Object<ProfileImpl<IZORPrnProfile>> {
 public:
  HRESULT get_PaperSize(LONG* pVal) override;
  HRESULT put_PaperSize(LONG newVal) override;
  HRESULT get_Orientation(LONG* pVal) override;
  HRESULT put_Orientation(LONG newVal) override;
  HRESULT get_PrintQualityIndex(LONG* pVal) override;
  HRESULT put_PrintQualityIndex(LONG newVal) override;
  HRESULT get_MarginLeft(LONG* pVal) override;
  HRESULT put_MarginLeft(LONG newVal) override;
  // The spelling has to match the interface: with "override", a corrected name here alone would
  // not compile.
  HRESULT get_MerginRight(LONG* pVal) override;
  HRESULT put_MerginRight(LONG newVal) override;
  HRESULT get_MarginTop(LONG* pVal) override;
  HRESULT put_MarginTop(LONG newVal) override;
  HRESULT get_MarginBottom(LONG* pVal) override;
  HRESULT put_MarginBottom(LONG newVal) override;
  // By COM convention the caller frees the string a getter hands out, and keeps ownership of the
  // one it passes to a setter.
  HRESULT get_HeaderLeft(BSTR* pVal) override;
  HRESULT put_HeaderLeft(BSTR newVal) override;
  HRESULT get_HeaderCenter(BSTR* pVal) override;
  HRESULT put_HeaderCenter(BSTR newVal) override;
  HRESULT get_HeaderRight(BSTR* pVal) override;
  HRESULT put_HeaderRight(BSTR newVal) override;
  HRESULT get_FooterLeft(BSTR* pVal) override;
  HRESULT put_FooterLeft(BSTR newVal) override;
  HRESULT get_FooterCenter(BSTR* pVal) override;
  HRESULT put_FooterCenter(BSTR newVal) override;
  HRESULT get_FooterRight(BSTR* pVal) override;
  HRESULT put_FooterRight(BSTR newVal) override;
};

}  // namespace tarkel_profile
