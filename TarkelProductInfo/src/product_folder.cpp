/*
 * Reads the install root and its subfolders once at creation; without a recorded root, creation
 * still succeeds and the paths stay empty.
 */
#include "product_folder.h"

namespace tarkel_product_info {

HRESULT ProductFolder::FinalConstruct() {
  folders_ = ReadProductFolders();
  return S_OK;
}

HRESULT ProductFolder::get_BaseFolder(BSTR* pVal) { return CopyText(folders_.base, pVal); }
HRESULT ProductFolder::get_SystemFolder(BSTR* pVal) { return CopyText(folders_.system, pVal); }
HRESULT ProductFolder::get_DefaultsFolder(BSTR* pVal) { return CopyText(folders_.defaults, pVal); }

}  // namespace tarkel_product_info
