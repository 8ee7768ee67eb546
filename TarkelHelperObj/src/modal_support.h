// What every box of the component does around its modal dialog: it
// disables the thread's top-level windows for the time it is open.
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

}  // namespace tarkel_helper
