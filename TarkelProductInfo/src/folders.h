// The folder values the classes compute at creation, shared by the classes
// that make product or special folder values of their own.
#pragma once

#include <base/hresult.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_product_info {

// The install root (HKLM "...\InstallRoot", value "Path") and its program
// and defaults folders; all empty when the root is not recorded.
struct ProductFolders {
  std::string base;
  std::string system;
  std::string defaults;
};
ProductFolders ReadProductFolders();

// The system folders and the registry values naming folders.
struct SpecialFolders {
  std::string windows;
  std::string system;
  std::string temp;  // with its trailing separator
  std::string device;
  std::string media;
  std::string wallpaper;
  std::string program_files;
  std::string common_files;
  std::string documents;
};
// Nothing when either registry key cannot be opened (for reading).
std::optional<SpecialFolders> ReadSpecialFolders();

// A new BSTR copy of `text` for a getter: E_POINTER for a null `out`, E_FAIL
// when the copy cannot be made.
HRESULT CopyText(std::u16string_view text, BSTR* out);
// The same for a UTF-8 path; one that is not UTF-8 is handed out empty.
HRESULT CopyText(const std::string& utf8, BSTR* out);

}  // namespace tarkel_product_info
