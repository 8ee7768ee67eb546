// The control's About box: a modal dialog with the control's name and the
// build number of the library it was loaded from, ended by OK (IDOK) or
// Cancel/Esc (IDCANCEL).
#pragma once

#include <user/dialog.h>

#include <string>

namespace net_glyph {

inline constexpr int kBuildStatic = 201;

// The low 16 bits of the last of the four numbers of the file version of the
// program or library at `path`; 0 when it has no version information.
int BuildNumberOf(const std::string& path);

// "(Build n)".
std::u16string BuildText(int build);

// Shows the box owned by `owner` (0 for none), centred on it or on the work
// area, until it is ended; answers how it ended.
INT_PTR RunAboutBox(HWND owner);

}  // namespace net_glyph
