// The hook of the page-setup dialog: it fills the six header and footer
// edits and the margins from the settings, reads the texts back on OK, and
// offers the specifier menu beside each edit.
#pragma once

#include <user/message.h>

#include "print_settings.h"

namespace tarkel_print {

inline constexpr int kHeaderLeftEdit = 214;
inline constexpr UINT kScaleCommand = 32768;  // 32768-32772: %s %c %l %d %t

// The edit of each text (its "▼" button is the edit's id + 1).
int EditOf(PrintText text);

// Settings the hook works on while the dialog is up (one dialog at a time).
void SetHookSettings(PrintSettings* settings);
UINT_PTR PageSetupHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace tarkel_print
