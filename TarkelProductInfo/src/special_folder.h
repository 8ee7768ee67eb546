// System folders and the registry values naming folders.
#pragma once

#include "folders.h"

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <automation/dispatch.h>
#include <com/object.h>

namespace tarkel_product_info {

class SpecialFolder : public com::Object<automation::DualImpl<IZORSpecialFolder>> {
 public:
  // E_FAIL when either registry key cannot be opened.
  HRESULT FinalConstruct();
  // Folder 0: the Windows folder, 1: the system folder, 2: the temporary
  // folder; anything else E_FAIL.
  HRESULT get_SpecialFolder(LONG Folder, BSTR* pVal) override;
  HRESULT get_WindowsFolder(BSTR* pVal) override;
  HRESULT get_SystemFolder(BSTR* pVal) override;
  HRESULT get_DeviceFolder(BSTR* pVal) override;
  HRESULT get_MediaFolder(BSTR* pVal) override;
  HRESULT get_WallPaperFolder(BSTR* pVal) override;
  HRESULT get_ProgramFilesFolder(BSTR* pVal) override;
  HRESULT get_CommonFilesFolder(BSTR* pVal) override;
  HRESULT get_MyDocumentsFolder(BSTR* pVal) override;
  HRESULT get_TempFolder(BSTR* pVal) override;

 private:
  SpecialFolders folders_;
};

}  // namespace tarkel_product_info
