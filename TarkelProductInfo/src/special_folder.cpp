/*
 * Takes one snapshot of the special folders at creation and serves it by number or by name. Later
 * registry changes do not show in an existing object.
 */
#include "special_folder.h"

namespace tarkel_product_info {

HRESULT SpecialFolder::FinalConstruct() {
  auto folders = ReadSpecialFolders();
  // Creation itself fails here, unlike SharedFolder and UserFolder, which carry on with empty
  // values.
  if (!folders) return E_FAIL;
  folders_ = std::move(*folders);
  return S_OK;
}

HRESULT SpecialFolder::get_SpecialFolder(LONG Folder, BSTR* pVal) {
  // Folder indexes this table directly, so the order of the entries is part of the interface.
  const std::string* const kByNumber[] = {&folders_.windows, &folders_.system, &folders_.temp};
  // Folder is signed, so negative numbers need their own test; 3 is the first one refused at the
  // top. A refused number leaves pVal untouched.
  if (Folder < 0 || Folder >= static_cast<LONG>(std::size(kByNumber))) return E_FAIL;
  return CopyText(*kByNumber[Folder], pVal);
}

HRESULT SpecialFolder::get_WindowsFolder(BSTR* pVal) { return CopyText(folders_.windows, pVal); }
HRESULT SpecialFolder::get_SystemFolder(BSTR* pVal) { return CopyText(folders_.system, pVal); }
HRESULT SpecialFolder::get_DeviceFolder(BSTR* pVal) { return CopyText(folders_.device, pVal); }
HRESULT SpecialFolder::get_MediaFolder(BSTR* pVal) { return CopyText(folders_.media, pVal); }
HRESULT SpecialFolder::get_WallPaperFolder(BSTR* pVal) { return CopyText(folders_.wallpaper, pVal); }
HRESULT SpecialFolder::get_ProgramFilesFolder(BSTR* pVal) { return CopyText(folders_.program_files, pVal); }
HRESULT SpecialFolder::get_CommonFilesFolder(BSTR* pVal) { return CopyText(folders_.common_files, pVal); }
HRESULT SpecialFolder::get_MyDocumentsFolder(BSTR* pVal) { return CopyText(folders_.documents, pVal); }
HRESULT SpecialFolder::get_TempFolder(BSTR* pVal) { return CopyText(folders_.temp, pVal); }

}  // namespace tarkel_product_info
