// What the printing files share: Qt's application object, which Qt's
// printing needs, and the default resolution.
#pragma once

namespace print {

inline constexpr short kDefaultDpi = 300;

// Makes an application object when the process has none yet (a process with
// windows has the presenter's): a GUI one on no screen, for Qt's fonts.
void EnsureQtApplication();

}  // namespace print
