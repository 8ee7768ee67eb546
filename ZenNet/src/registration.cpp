/*
 * Runs the registry script, then changes the desktop's files even when the script failed; the
 * script's error wins.
 */
#include "registration.h"

#include "file_types.h"

#include <registry/registrar.h>

extern const char kRegistrationScript[];

namespace zennet {

HRESULT Register(Registration what, const std::filesystem::path& program, const std::filesystem::path& data_folder) {
  const bool do_register = what != Registration::kUnregister;
  const HRESULT hr = registry::RunRegistrationScript(kRegistrationScript, {{"MODULE", program.string()}}, do_register);
  // Indexed by the value of Registration, so the order must match its enumerators: kRefresh is 1
  // and picks the second entry.
  static constexpr FileTypeChange kChanges[] = {FileTypeChange::kRegister, FileTypeChange::kRefresh,
                                                FileTypeChange::kUnregister};
  const bool files = ChangeFileTypes(kChanges[static_cast<int>(what)], data_folder, program);
  if (FAILED(hr)) return hr;
  return files ? S_OK : E_FAIL;
}

}  // namespace zennet
