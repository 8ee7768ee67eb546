// What every box of the component does around its modal dialog: it
// disables the thread's top-level windows for the time it is open, and it
// centres itself over its owner.
#pragma once

#include <user/user.h>

#include <vector>

namespace tarkel_helper {

// Disables every enabled top-level window of the calling thread, hidden
// ones too, and enables again exactly those it disabled: a box opened while
// another is open leaves the outer box's windows disabled when it closes.
class ThreadWindowsDisabled {
 public:
  ThreadWindowsDisabled();
  ~ThreadWindowsDisabled();
  ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
  ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;

 private:
  std::vector<HWND> disabled_;
};

// Centres `dialog` over `owner`, or over the work area when there is no
// owner or it is hidden or minimized, and keeps it inside the work area.
void CentreDialog(HWND dialog, HWND owner);

}  // namespace tarkel_helper
