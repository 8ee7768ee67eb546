/*
 * Derives the shared component folders from the common files folder once at creation. The paths
 * are only put together; whether these folders exist is not checked, and they are not created.
 */
#include "shared_folder.h"

#include "folders.h"

#include <shell/path.h>

namespace tarkel_product_info {

HRESULT SharedFolder::FinalConstruct() {
  const auto special = ReadSpecialFolders();
  if (!special || special->common_files.empty()) return S_OK;  // the values stay empty
  base_ = shell::PathAppend(special->common_files, "Velmora Shared");
  // This and the next two paths build on base_, so it must be assigned first.
  geodeck_ = shell::PathAppend(base_, "Geodeck");
  general_ = shell::PathAppend(base_, "General");
  fenric_ = shell::PathAppend(base_, "Fenric");
  return S_OK;
}

HRESULT SharedFolder::get_BaseFolder(BSTR* pVal) { return CopyText(base_, pVal); }
HRESULT SharedFolder::get_GeodeckFolder(BSTR* pVal) { return CopyText(geodeck_, pVal); }
HRESULT SharedFolder::get_GeneralFolder(BSTR* pVal) { return CopyText(general_, pVal); }
HRESULT SharedFolder::get_FenricFolder(BSTR* pVal) { return CopyText(fenric_, pVal); }

}  // namespace tarkel_product_info
