// The print object's dialogs and menu, registered under its module: the
// page-setup template with the header and footer texts, the specifier menu,
// and the progress dialog.
#pragma once

#include <gdi/resource.h>

namespace tarkel_print {

inline constexpr WORD kPageSetupTemplate = 1546;
inline constexpr WORD kProgressDialog = 201;
inline constexpr WORD kSpecifierMenu = 207;

// The progress dialog's items.
inline constexpr int kProgressProduct = 201;
inline constexpr int kProgressDevice = 202;
inline constexpr int kProgressAction = 203;
inline constexpr int kProgressNote = 204;

// The module the resources are registered under, registering them once.
HINSTANCE PrintModule();

}  // namespace tarkel_print
