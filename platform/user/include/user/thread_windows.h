// What a modal loop of a component does when no window of the thread but its
// own may take input for a while (a message box, a deletion with its progress
// dialog): it disables the thread's top-level windows for that time.
#pragma once

#include <user/window.h>

#include <vector>

namespace user {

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

}  // namespace user
