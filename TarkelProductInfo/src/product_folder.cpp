#include "product_folder.h"

namespace tarkel_product_info {

HRESULT ProductFolder::FinalConstruct() {
  try {
    folders_ = ReadProductFolders();
  } catch (...) {
    folders_ = {};  // what cannot be determined stays empty
  }
  return S_OK;
}

HRESULT ProductFolder::get_BaseFolder(BSTR* pVal) { return CopyText(folders_.base, pVal); }
HRESULT ProductFolder::get_SystemFolder(BSTR* pVal) { return CopyText(folders_.system, pVal); }
HRESULT ProductFolder::get_DefaultsFolder(BSTR* pVal) { return CopyText(folders_.defaults, pVal); }

}  // namespace tarkel_product_info
