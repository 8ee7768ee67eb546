// The program's registration: its application identifier, the ".llx" and
// ".plx" file types and its type library in the registry, and the same file
// types for the desktop (file_types.h).
#pragma once

#include <base/hresult.h>

#include <filesystem>

namespace zennet {

enum class Registration {
  kRegister,    // -RegServer: everything, in the registry and for the desktop
  kRefresh,     // every normal start: the registry again, the desktop entry only
  kUnregister,  // -UnregServer: all of it removed
};

// Applies `what` for `program`, with the desktop's files in `data_folder`.
// The registry's result, or E_FAIL when only the desktop's files failed.
HRESULT Register(Registration what, const std::filesystem::path& program, const std::filesystem::path& data_folder);

}  // namespace zennet
