/*
 * Finds the user's data folders at creation and keeps their paths for the getters. Creating this
 * object can write to disk, because missing folders are made and filled from the installed
 * defaults.
 */
#include "user_folder.h"

#include "folders.h"

#include <shell/path.h>

namespace tarkel_product_info {

HRESULT UserFolder::FinalConstruct() {
  const auto special = ReadSpecialFolders();
  if (!special) return S_OK;  // the values stay empty
  const ProductFolders product = ReadProductFolders();
  // Without an install root the defaults path is empty. Folders already in place are still
  // returned, but a missing one cannot be filled and its path comes back empty.
  folders_ = SetUpUserFolders(special->documents, product.defaults);
  // The skin folder belongs to the installation, not the user, so it is set even when the user
  // folders could not be made. Its existence is not checked.
  if (!product.base.empty()) skin_ = shell::PathAppend(product.base, "Skin");
  return S_OK;
}

HRESULT UserFolder::get_BaseFolder(BSTR* pVal) { return CopyText(folders_.base, pVal); }
HRESULT UserFolder::get_FavoritesFolder(BSTR* pVal) { return CopyText(folders_.favorites, pVal); }
HRESULT UserFolder::get_SettingsFolder(BSTR* pVal) { return CopyText(folders_.settings, pVal); }
HRESULT UserFolder::get_PalettesFolder(BSTR* pVal) { return CopyText(folders_.palettes, pVal); }
HRESULT UserFolder::get_DataFolder(BSTR* pVal) { return CopyText(folders_.data, pVal); }
HRESULT UserFolder::get_SkinFolder(BSTR* pVal) { return CopyText(skin_, pVal); }
HRESULT UserFolder::put_BaseFolder(BSTR) { return S_OK; }
HRESULT UserFolder::put_FavoritesFolder(BSTR) { return S_OK; }
HRESULT UserFolder::put_SettingsFolder(BSTR) { return S_OK; }
HRESULT UserFolder::put_PalettesFolder(BSTR) { return S_OK; }
HRESULT UserFolder::put_DataFolder(BSTR) { return S_OK; }
HRESULT UserFolder::put_SkinFolder(BSTR) { return S_OK; }

}  // namespace tarkel_product_info
