// The per-user data folders, created from the installed defaults when
// missing, and the skin folder.
#pragma once

#include "user_folder_setup.h"

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <automation/dispatch.h>
#include <com/object.h>

namespace tarkel_product_info {

class UserFolder : public com::Object<automation::DualImpl<IZORUserFolder>> {
 public:
  HRESULT FinalConstruct();
  HRESULT get_BaseFolder(BSTR* pVal) override;
  HRESULT get_FavoritesFolder(BSTR* pVal) override;
  HRESULT get_SettingsFolder(BSTR* pVal) override;
  HRESULT get_PalettesFolder(BSTR* pVal) override;
  HRESULT get_DataFolder(BSTR* pVal) override;
  HRESULT get_SkinFolder(BSTR* pVal) override;
  // The puts accept any value and change nothing.
  HRESULT put_BaseFolder(BSTR newVal) override;
  HRESULT put_FavoritesFolder(BSTR newVal) override;
  HRESULT put_SettingsFolder(BSTR newVal) override;
  HRESULT put_PalettesFolder(BSTR newVal) override;
  HRESULT put_DataFolder(BSTR newVal) override;
  HRESULT put_SkinFolder(BSTR newVal) override;

 private:
  UserFolders folders_;
  std::string skin_;
};

}  // namespace tarkel_product_info
